/*
 * Turns chip numbers into tile indices by range, reporting any number outside the ranges.
 */
#include "core/chip_number.h"

#include <limits>

#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/string_utils.h"

int ConvertChipNumber(int chipNumber) {
    if (chipNumber >= 0 && chipNumber <= 7) return chipNumber;
    // The upper bound keeps the addition within int; larger numbers reach the report below.
    if (chipNumber >= 8 && chipNumber <= std::numeric_limits<int>::max() - 24) return chipNumber + 24;
    if (chipNumber >= -34 && chipNumber <= -11) return -3 - chipNumber;
    ShowErrorBox(true, FormatString(TranslateMessageUtf8(L"変換しようとしたチップ番号 [%d]"), chipNumber),
                 TranslateMessageUtf8(L"チップ番号変換に失敗しました、開発者に連絡してください"), "");
    return 0;
}
