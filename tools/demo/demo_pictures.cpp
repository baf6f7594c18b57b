#include "tools/demo/demo_pictures.h"

#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "tools/demo/demo_images.h"
#include "tools/demo/demo_messages.h"

namespace {

constexpr int32_t kPicture = 150;
constexpr int32_t kWait = 180;
constexpr int32_t kEraseEvent = 173;
constexpr int32_t kMessage = 101;
enum Operation { kShow = 0, kMove = 1, kErase = 2 };
constexpr int32_t kCentre = 1 << 12;   // anchor 1
constexpr int32_t kAdditive = 1 << 8;  // blend kind 1
enum Arg {
    kTime = 3,
    kPattern = 6,
    kOpacity = 7,
    kX = 8,
    kY = 9,
    kZoom = 10,
    kAngle = 11,
    kColor = 13,
    kRangeEnd = 15,
    kWidth = 4,
    kHeight = 5,
};
constexpr int32_t kRange = 1 << 24;
constexpr int32_t kVariableOperation = 121, kKeyInput = 123, kCondition = 111, kCase = 401, kBranchEnd = 499;
constexpr int32_t kLoopStart = 170, kBreakLoop = 171, kLoopEnd = 498;
// Normal variables 10-12: the menu's cursor, the key read and the cursor's x.
constexpr int32_t kCursor = 2000010, kKey = 2000011, kCursorX = 2000012;
// Normal variables 15-19 and 28-33: the menu's keys, mouse buttons and pointer, as read this
// frame and the frame before; the panel under the pointer; the panel the cursor picture stands on.
constexpr int32_t kHeld = 2000015, kHeldBefore = 2000016, kButton = 2000017, kButtonBefore = 2000018;
constexpr int32_t kMouseX = 2000019, kMouseY = 2000028, kMouseXBefore = 2000029, kMouseYBefore = 2000030;
constexpr int32_t kHover = 2000031, kShownCursor = 2000033;
// Normal variable 1: the title has shown in this game.
constexpr int32_t kTitleShown = 2000001;
constexpr int32_t kEndEvent = 172;
constexpr int32_t kString = 2 << 4, kSized = 3 << 4;
// The menu's prompt: a window picture and the text on it.
constexpr int32_t kPromptWindow = 41, kPromptText = 42;
// The menu's panels stand in a row across the middle of the 640 x 480 screen, above the
// message window.
constexpr int kPanelY = 190, kFirstPanelX = 190, kPanelStep = 130;
// The flower bed's tile in the forest; the petals fly out around it.
constexpr int kBedX = 12, kBedY = 9;
constexpr int kBedCentreX = kBedX * 32 + 16, kBedCentreY = kBedY * 32 + 20;  // the middle of the bush
enum Calculation { kAdd = 0, kSubtract = 1, kMultiply = 2 };
enum Comparison { kAtLeast = 1, kEqual = 2, kBelow = 4, kNotEqual = 5 };

const char* const kTitle = "Picture/demo_title.png";
const char* const kPetal = "Picture/demo_petal.png";
const char* const kPanel = "Picture/demo_panel.png";

EventCommand Wait(int frames) { return MakeCommand({kWait, frames}); }
EventCommand Erase(int32_t first, int32_t last, int time) {
    return MakeCommand({kPicture, kErase | kRange, first, time, 0, 0, last});
}

// variable = left calculation right; operands of 1,000,000 and above name variables.
EventCommand Calculate(int32_t variable, int32_t left, Calculation calculation, int32_t right, int indent) {
    return MakeCommand({kVariableOperation, variable, left, right, calculation << 12}, {}, static_cast<int8_t>(indent));
}

// if variable comparison value { body }, the body one indent deeper.
void If(std::vector<EventCommand>& c, int32_t variable, int32_t value, Comparison comparison, int indent,
        std::vector<EventCommand> body) {
    c.push_back(MakeCommand({kCondition, 1, variable, value, comparison}, {}, static_cast<int8_t>(indent)));
    c.push_back(MakeCommand({kCase, 1}, {}, static_cast<int8_t>(indent)));
    for (EventCommand& command : body) {
        command.indent = static_cast<int8_t>(indent + 1);
        c.push_back(std::move(command));
    }
    c.push_back(MakeCommand({kBranchEnd}, {}, static_cast<int8_t>(indent)));
}

// `if variable comparison value { body }` with the body's indents kept, one deeper; a value of
// 1,000,000 or above names a variable.
std::vector<EventCommand> When(int32_t variable, int32_t value, Comparison comparison, std::vector<EventCommand> body) {
    std::vector<EventCommand> c = {MakeCommand({kCondition, 1, variable, value, comparison}), MakeCommand({kCase, 1})};
    for (EventCommand& command : body) {
        command.indent = static_cast<int8_t>(command.indent + 1);
        c.push_back(std::move(command));
    }
    c.push_back(MakeCommand({kBranchEnd}));
    return c;
}

void Append(std::vector<EventCommand>& list, const std::vector<EventCommand>& more) {
    list.insert(list.end(), more.begin(), more.end());
}

// The menu's loop, one pass a frame: left and right move the cursor over the three panels (it
// stops at the ends), the pointer moved over a panel puts the cursor there, and the decide key, a
// left click on a panel or cancel (the right button too) ends the loop. A key or button counts as
// it goes down: what is held as the menu opens counts for nothing.
void MenuLoop(std::vector<EventCommand>& c) {
    constexpr int32_t kBasicKeys = 8 | 0x10 | 0x20;          // left/right, decide, cancel; held now
    constexpr int32_t kMouseButtons = 3 << 8 | 0x10 | 0x20;  // the left and right buttons; held now
    constexpr int32_t kLeftButton = 20, kRightButton = 21;
    constexpr int32_t kMouseXValue = 9000071, kMouseYValue = 9000072;
    constexpr int kHalfPanelWidth = 56, kHalfPanelHeight = 22;
    const auto readInput = [](int32_t keys, int32_t button, int32_t x, int32_t y) {
        return std::vector<EventCommand>{MakeCommand({kKeyInput, keys, kBasicKeys}),
                                         MakeCommand({kKeyInput, button, kMouseButtons}),
                                         Calculate(x, kMouseXValue, kAdd, 0, 0),
                                         Calculate(y, kMouseYValue, kAdd, 0, 0)};
    };
    std::vector<EventCommand> pass = {MakeCommand({kWait, 1})};
    Append(pass, readInput(kHeld, kButton, kMouseX, kMouseY));
    pass.push_back(Calculate(kKey, 0, kAdd, 0, 0));
    Append(pass, When(kHeld, kHeldBefore, kNotEqual, {Calculate(kKey, kHeld, kAdd, 0, 0)}));
    // The panel under the pointer, or -1.
    pass.push_back(Calculate(kHover, -1, kAdd, 0, 0));
    for (int i = 0; i < 3; ++i) {
        const int x = kFirstPanelX + i * kPanelStep;
        std::vector<EventCommand> within = {Calculate(kHover, i, kAdd, 0, 0)};
        for (const auto& [variable, value, comparison] : {std::tuple{kMouseX, x + kHalfPanelWidth, kBelow},
                                                          {kMouseX, x - kHalfPanelWidth, kAtLeast},
                                                          {kMouseY, kPanelY + kHalfPanelHeight, kBelow},
                                                          {kMouseY, kPanelY - kHalfPanelHeight, kAtLeast}})
            within = When(variable, value, comparison, std::move(within));
        Append(pass, within);
    }
    // Over a panel: a moved pointer puts the cursor there, a left click picks it.
    std::vector<EventCommand> overPanel =
        When(kMouseX, kMouseXBefore, kNotEqual, {Calculate(kCursor, kHover, kAdd, 0, 0)});
    Append(overPanel, When(kMouseY, kMouseYBefore, kNotEqual, {Calculate(kCursor, kHover, kAdd, 0, 0)}));
    Append(overPanel, When(kButton, kButtonBefore, kNotEqual,
                           When(kButton, kLeftButton, kEqual,
                                {Calculate(kCursor, kHover, kAdd, 0, 0), Calculate(kKey, 10, kAdd, 0, 0)})));
    Append(pass, When(kHover, 0, kAtLeast, overPanel));
    Append(pass, When(kButton, kButtonBefore, kNotEqual,
                      When(kButton, kRightButton, kEqual, {Calculate(kKey, 11, kAdd, 0, 0)})));
    for (const auto& [now, before] :
         {std::pair{kHeld, kHeldBefore}, {kButton, kButtonBefore}, {kMouseX, kMouseXBefore}, {kMouseY, kMouseYBefore}})
        pass.push_back(Calculate(before, now, kAdd, 0, 0));
    Append(pass, When(kKey, 4, kEqual, {Calculate(kCursor, kCursor, kSubtract, 1, 0)}));
    Append(pass, When(kKey, 6, kEqual, {Calculate(kCursor, kCursor, kAdd, 1, 0)}));
    Append(pass, When(kCursor, 0, kBelow, {Calculate(kCursor, 0, kAdd, 0, 0)}));
    Append(pass, When(kCursor, 3, kAtLeast, {Calculate(kCursor, 2, kAdd, 0, 0)}));
    pass.push_back(Calculate(kCursorX, kCursor, kMultiply, kPanelStep, 0));
    pass.push_back(Calculate(kCursorX, kCursorX, kAdd, kFirstPanelX, 0));
    const EventCommand move = DemoPicture(
        kMove | kCentre | kAdditive, 40,
        {{kX, kCursorX}, {kY, kPanelY}, {kTime, 6}, {kOpacity, 160}, {kZoom, -1000000}, {kAngle, -1000000}});
    Append(pass, When(kCursor, kShownCursor, kNotEqual, {move, Calculate(kShownCursor, kCursor, kAdd, 0, 0)}));
    Append(pass, When(kKey, 10, kAtLeast, {MakeCommand({kBreakLoop})}));

    c.push_back(Calculate(kCursor, 0, kAdd, 0, 0));
    c.push_back(Calculate(kShownCursor, 0, kAdd, 0, 0));
    Append(c, readInput(kHeldBefore, kButtonBefore, kMouseXBefore, kMouseYBefore));
    c.push_back(MakeCommand({kLoopStart}));
    for (EventCommand& command : pass) command.indent = static_cast<int8_t>(command.indent + 1);
    Append(c, pass);
    c.push_back(MakeCommand({kLoopEnd}));
}

bool WriteImages(const std::string& data) {
    // 400 x 112, drawn at its size on the 640 x 480 screen.
    Canvas title(400, 112);
    for (int y = 0; y < 112; ++y)
        for (int x = 0; x < 400; ++x) {
            bool border = x < 5 || y < 5 || x > 394 || y > 106;
            uint32_t shade = static_cast<uint32_t>(60 + y);
            title.Set(x, y, border ? 0xFFF0D890u : (0xFF000000u | shade << 16 | (shade / 2 + 40) << 8 | 120u));
        }
    // A row of little houses and a sun: the village at dawn.
    title.Disc(350, 36, 20, 0xFFFFD060u);
    for (int i = 0; i < 6; ++i) {
        title.Rect(30 + i * 52, 70, 36, 28, 0xFFC08050u);
        for (int j = 0; j < 18; ++j) title.Rect(30 + i * 52 + j, 70 - j, 36 - 2 * j, 1, 0xFFA03020u);
        title.Rect(44 + i * 52, 84, 8, 14, 0xFF6A3A20u);
    }
    Canvas petal(24, 24);
    for (int k = 0; k < 5; ++k) {
        double a = k * 2 * 3.14159265 / 5;
        petal.Disc(12 + static_cast<int>(6 * std::cos(a)), 12 + static_cast<int>(6 * std::sin(a)), 5, 0xFFF090C0u);
    }
    petal.Disc(12, 12, 3, 0xFFFFE040u);
    Canvas panel(112, 44);
    panel.Rect(0, 0, 112, 44, 0xFFF0E0B0u);
    panel.Rect(3, 3, 106, 38, 0xFF304870u);
    return title.Save(data + kTitle) && petal.Save(data + kPetal) && panel.Save(data + kPanel);
}

// The title fades in over the village when the game starts, stays a while and fades away; once
// in a game, not at every return to the village.
MapEventDef TitleEvent(int id) {
    MapEventDef event;
    event.eventId = id;
    event.name = "タイトル";
    EventPage page;
    page.startTrigger = 2;  // parallel
    If(page.commands.Edit(), kTitleShown, 1, kEqual, 0, {MakeCommand({kEraseEvent, -1, 0}), MakeCommand({kEndEvent})});
    for (const EventCommand& command : {Calculate(kTitleShown, 1, kAdd, 0, 0),
                                        DemoPicture(kShow | kCentre, 1, {{kX, 320}, {kY, 112}, {kTime, 60}}, kTitle),
                                        Wait(150), Erase(1, 1, 40), MakeCommand({kEraseEvent, -1, 0})})
        page.commands.push_back(command);
    event.pages = {page};
    return event;
}

// Petals fly out in a ring, turning and growing, then up and away as the message says so, and three panels and a cursor make a
// small picture menu that takes the arrow keys and the decide key.
MapEventDef FlowerBed(int id) {
    MapEventDef event;
    event.eventId = id;
    event.name = "花畑";
    event.x = kBedX;
    event.y = kBedY;
    EventPage page;
    page.graphicFile = kDemoFlowerBedChip;
    std::vector<EventCommand>& c = page.commands.Edit();
    for (int i = 0; i < 8; ++i) {
        double a = i * 2 * 3.14159265 / 8;
        c.push_back(DemoPicture(kShow | kCentre, 10 + i,
                                {{kX, kBedCentreX}, {kY, kBedCentreY}, {kZoom, 50}, {kTime, 20}}, kPetal));
        c.push_back(DemoPicture(kMove | kCentre, 10 + i,
                                {{kX, kBedCentreX + static_cast<int>(120 * std::cos(a))},
                                 {kY, kBedCentreY + static_cast<int>(90 * std::sin(a))},
                                 {kZoom, 200},
                                 {kAngle, 3600 + i * 450},
                                 {kTime, 90},
                                 {kOpacity, 255}}));
    }
    c.push_back(Wait(100));
    // Up and away, brightening as they fade.
    c.push_back(DemoPicture(kMove | 1 << 16 | kRange, 10,
                            {{kRangeEnd, 17},
                             {kX, 0},
                             {kY, -40},
                             {kOpacity, 0},
                             {kTime, 60},
                             {kZoom, -1000000},
                             {kAngle, -1000000},
                             {kColor, 150 * 65536 + 150 * 256 + 100}}));
    // Said as they fly: the message holds the event, not the petals, which fade meanwhile; any
    // still showing when it closes fade with the menu's coming.
    c.push_back(MakeCommand({kMessage}, {"花びらが風に舞いあがった！\nPetals fly up on the wind!"}));
    c.push_back(Erase(10, 17, 20));
    // The menu: three panels and a glowing cursor that the arrow keys move; the decide key picks
    // the panel under it, which flashes before the menu fades.
    const char* const labels[3] = {"花 Flower", "風 Wind", "空 Sky"};
    for (int i = 0; i < 3; ++i) {
        const int x = kFirstPanelX + i * kPanelStep;
        c.push_back(DemoPicture(kShow | kCentre, 30 + i, {{kX, x}, {kY, kPanelY}, {kTime, 20 + i * 10}}, kPanel));
        c.push_back(
            DemoPicture(kShow | kCentre | kString, 33 + i, {{kX, x}, {kY, kPanelY}, {kTime, 20 + i * 10}}, labels[i]));
    }
    c.push_back(DemoPicture(kShow | kCentre | kAdditive, 40,
                            {{kX, kFirstPanelX}, {kY, kPanelY}, {kTime, 20}, {kOpacity, 160}}, kPanel));
    // The prompt stands in a window like a message's while the menu takes the keys: a message
    // would hold the event until it is closed.
    c.push_back(DemoPicture(kShow | kSized, kPromptWindow,
                            {{kX, 6}, {kY, 292}, {kWidth, 628}, {kHeight, 182}, {kTime, 6}, {kOpacity, 245}},
                            kDemoMessageWindow));
    c.push_back(DemoPicture(kShow | kString, kPromptText, {{kX, 24}, {kY, 310}, {kTime, 6}},
                            "←→かマウスで選んで、\n決定キーかクリックで決めてください。\n"
                            "Choose with ← and → or the mouse,\nthen press the decide key or click."));
    MenuLoop(c);
    c.push_back(DemoPicture(kMove | kCentre | kAdditive, 40,
                            {{kX, kCursorX},
                             {kY, kPanelY},
                             {kTime, 10},
                             {kOpacity, 255},
                             {kZoom, 130},
                             {kAngle, -1000000},
                             {kColor, 200 * 65536 + 200 * 256 + 200}}));
    c.push_back(Wait(20));
    c.push_back(Erase(30, kPromptText, 30));
    // The picked panel answers in a message of its own.
    const char* const answers[3] = {"花の香りがふわりと広がった。\nA sweet scent of flowers drifts by.",
                                    "さわやかな風が森を吹きぬけた。\nA fresh wind sweeps through the forest.",
                                    "見上げると、木々の間に青い空。\nYou look up: blue sky between the trees."};
    for (int i = 0; i < 3; ++i) If(c, kCursor, i, kEqual, 0, {MakeCommand({kMessage}, {answers[i]})});
    event.pages = {page};
    return event;
}

}  // namespace

EventCommand DemoPicture(int32_t options, int32_t number, std::initializer_list<std::pair<int, int32_t>> set,
                         const std::string& name) {
    std::vector<int32_t> args(20, 0);
    args[0] = kPicture;
    args[1] = options;
    args[2] = number;
    args[4] = args[5] = args[kPattern] = 1;
    args[kOpacity] = 255;
    args[kZoom] = args[19] = 100;
    args[kColor] = 0x646464;
    args[kRangeEnd] = number;
    for (const auto& [i, v] : set) args[static_cast<size_t>(i)] = v;
    return MakeCommand(std::move(args), {name});
}

bool AddDemoPictures(GameDescription& game, const std::string& dataFolder) {
    if (game.maps.size() < 3) return false;
    std::vector<MapEventDef>& village = game.maps[0].map.events;
    village.push_back(TitleEvent(static_cast<int>(village.size()) + 200));
    std::vector<MapEventDef>& forest = game.maps[2].map.events;
    forest.push_back(FlowerBed(static_cast<int>(forest.size())));
    return dataFolder.empty() || WriteImages(dataFolder);
}
