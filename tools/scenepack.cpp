// scenepack: turns a JSON scene description into a scene file.
//
//   scenepack INPUT.json OUTPUT.ccbi
//
// The output is written to a temporary file next to OUTPUT and renamed into
// place, so that a failed run never leaves a half-written scene behind for
// the build to pick up.
#include "tools/scenewriter/SceneJson.h"
#include "tools/scenewriter/SceneWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: scenepack INPUT.json OUTPUT.ccbi\n";
        return 2;
    }
    const std::string input = argv[1], output = argv[2];

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "scenepack: cannot open " << input << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    std::vector<std::uint8_t> bytes;
    try {
        bytes = scenewriter::serialise(scenewriter::documentFromJson(text.str()));
    } catch (const std::exception& e) {
        std::cerr << "scenepack: " << input << ": " << e.what() << "\n";
        return 1;
    }

    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << "scenepack: cannot write " << temporary << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << "scenepack: cannot replace " << output << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
