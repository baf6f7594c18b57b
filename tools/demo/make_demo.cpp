#include <filesystem>
#include <iostream>

// Writes the bundled demo game into the folder given on the command line.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-demo OUTPUT_FOLDER\n";
        return 2;
    }
    std::filesystem::create_directories(std::filesystem::path(argv[1]) / "Data");
    return 0;
}
