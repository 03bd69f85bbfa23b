/*
 * Reads JSON descriptions and turns them into pictures, sheets, property lists, sounds and scenes
 * below one output folder. makePack drives a Packer: shared palettes and answers are loaded first,
 * then the descriptions are visited twice, so that the frame sizes gathered with the pictures are
 * complete before the first scene is expanded. The pack's files go through one Output, whose set
 * of written names also tells which files of the last run are stale. A fault in a description
 * throws and ends the run before that removal starts.
 */
#include "tools/respack/Pack.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/PropertyList.h"
#include "engine/core/Value.h"
#include "tools/respack/Colour.h"
#include "tools/respack/Jpeg.h"
#include "tools/respack/Like.h"
#include "tools/respack/Output.h"
#include "tools/respack/Picture.h"
#include "tools/respack/Scene.h"
#include "tools/respack/Sheet.h"
#include "tools/respack/Sound.h"
#include "tools/respack/figures/Figures.h"
#include "tools/scenewriter/SceneJson.h"
#include "tools/scenewriter/SceneWriter.h"

namespace respack {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The list of files an earlier run made, so that files no description makes
// any more are removed rather than left to hide a missing description.
constexpr const char* kManifest = ".respack-manifest";
constexpr const char* kFigurePictures = "Common/FigurePictures.plist";
// The rooms, sub-rooms and close-ups of the locations.
constexpr const char* kRoomPictures = "Image/Generated/Games/Location/";

json readJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw std::runtime_error(path.string() + ": not JSON: " + e.what());
    }
}

// A missing folder gives an empty list, so a pack may do without palettes or answers. The sort
// fixes the order of work, and with it which fault is met first when there are several.
std::vector<fs::path> jsonFilesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Answers, by name: one number or a list of numbers.
using Answers = std::map<std::string, std::vector<int>>;

// A negative index asks for the whole answer with its numbers run together: {4, 1, 7} gives "417",
// while index 1 gives "1". A name or index that does not exist is an error rather than empty text,
// so a scene cannot show a clue with a gap.
std::string answerText(const Answers& answers, const std::string& name, int index) {
    auto it = answers.find(name);
    if (it == answers.end()) throw std::runtime_error("no answer \"" + name + "\"");
    if (index >= 0) {
        if (static_cast<std::size_t>(index) >= it->second.size())
            throw std::runtime_error("answer \"" + name + "\" has no element " + std::to_string(index));
        return std::to_string(it->second[static_cast<std::size_t>(index)]);
    }
    std::string joined;
    for (int v : it->second) joined += std::to_string(v);
    return joined;
}

// Replaces "{{name}}" and "{{name[i]}}" in every string of the document.
void substituteAnswers(json& value, const Answers& answers) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.find("{{") == std::string::npos) return;
        // Group 1 is the name and group 2 the optional index. Text with "{{" that does not fit the
        // pattern is copied as it stands.
        static const std::regex pattern(R"(\{\{([A-Za-z_][A-Za-z0-9_]*)(?:\[([0-9]+)\])?\}\})");
        std::string out;
        auto begin = std::sregex_iterator(text.begin(), text.end(), pattern);
        std::size_t last = 0;
        // Copies the text between matches and puts the answer in place of each: with door = {4, 1,
        // 7}, "Code {{door[1]}}!" becomes "Code " + "1" + "!". The result is built apart because
        // the iterator still points into `text`.
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            out += text.substr(last, static_cast<std::size_t>(it->position()) - last);
            out += answerText(answers, (*it)[1].str(), (*it)[2].matched ? std::stoi((*it)[2].str()) : -1);
            last = static_cast<std::size_t>(it->position() + it->length());
        }
        value = out + text.substr(last);
    } else if (value.is_structured()) {
        // Walking an object this way visits its values, so keys are not substituted.
        for (auto& child : value) substituteAnswers(child, answers);
    }
}

// Converts recursively, adding each key or index to `where`, so a fault deep inside is reported
// with a path such as "/rows/2/name".
engine::Value plistValue(const json& v, const std::string& where) {
    switch (v.type()) {
        case json::value_t::string: return engine::Value(v.get<std::string>());
        case json::value_t::boolean: return engine::Value(v.get<bool>());
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: {
            const auto n = v.get<long long>();
            if (n < INT32_MIN || n > INT32_MAX)
                throw std::runtime_error(where + ": " + v.dump() + " is outside 32 bits");
            return engine::Value(static_cast<int>(n));
        }
        case json::value_t::number_float: return engine::Value(v.get<double>());
        case json::value_t::array: {
            engine::ValueVector out;
            for (std::size_t i = 0; i < v.size(); ++i) out.push_back(plistValue(v[i], where + "/" + std::to_string(i)));
            return engine::Value(std::move(out));
        }
        case json::value_t::object: {
            engine::ValueMap out;
            for (auto& [key, child] : v.items()) out[key] = plistValue(child, where + "/" + key);
            return engine::Value(std::move(out));
        }
        default: throw std::runtime_error(where + ": null has no property-list form");
    }
}

// "name{01..20}.png" -> name01.png ... name20.png, with the number for "{}"
// in the label.
std::vector<std::pair<std::string, std::string>> expandRange(const std::string& name) {
    static const std::regex range(R"(\{([0-9]+)\.\.([0-9]+)\})");
    std::smatch m;
    // A name without a range comes back once with an empty number, which tells writeSheet that
    // there is no "{}" to fill.
    if (!std::regex_search(name, m, range)) return {{name, ""}};
    const int from = std::stoi(m[1].str()), to = std::stoi(m[2].str());
    if (to < from || to - from > 1000) throw std::runtime_error("bad range in \"" + name + "\"");
    // The first number's digits set the width: {08..11} gives 08, 09, 10, 11, while {1..10} gives
    // 1 to 10 unpadded.
    const std::size_t width = m[1].str().size();
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = from; i <= to; ++i) {
        std::string number = std::to_string(i);
        if (number.size() < width) number.insert(0, width - number.size(), '0');
        out.emplace_back(m.prefix().str() + number + m.suffix().str(), number);
    }
    return out;
}

// Refuses a misspelt key instead of ignoring it. Picture keys pass in every object checked here,
// so callers name only the further keys they take.
void checkKeys(const json& object, const std::set<std::string>& keys, const std::string& where) {
    if (!object.is_object()) throw std::runtime_error(where + ": not an object");
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!keys.count(it.key()) && !isPictureKey(it.key()))
            throw std::runtime_error(where + ": unknown key \"" + it.key() + "\"");
    }
}

// Holds what the descriptions share during one run. The calls have an order: loadShared, describe
// with pass 0 for every file, describe with pass 1, then writeFigurePictures, which needs the
// figures noted by then.
class Packer {
public:
    Packer(const fs::path& descriptions, const fs::path& out) : _root(descriptions), _output(out) {}

    // Palette and answer names are shared by all descriptions, so a second definition in another
    // file is an error; otherwise the file order would decide which one counts.
    void loadShared() {
        for (const fs::path& file : jsonFilesBelow(_root / "palettes.d")) {
            const json doc = readJson(file);
            for (auto& [name, entries] : doc.at("palettes").items()) {
                if (_palettes.count(name))
                    throw std::runtime_error(file.string() + ": palette \"" + name + "\" is defined twice");
                Palette& palette = _palettes[name];
                for (auto& [entry, text] : entries.items()) palette[entry] = parseColour(text.get<std::string>(), {});
            }
        }
        for (const fs::path& file : jsonFilesBelow(_root / "answers.d")) {
            const json doc = readJson(file);
            for (auto& [name, value] : doc.at("answers").items()) {
                if (_answers.count(name))
                    throw std::runtime_error(file.string() + ": answer \"" + name + "\" is defined twice");
                std::vector<int>& numbers = _answers[name];
                if (value.is_array()) {
                    for (const json& n : value) numbers.push_back(n.get<int>());
                } else {
                    // A single number becomes a list of one, so the code that reads answers has
                    // one form to handle.
                    numbers.push_back(value.get<int>());
                }
            }
        }
    }

    // Pictures first (pass 0), so that scenes in any file know the sizes of
    // the frames they show; then the rest (pass 1).
    void describe(const fs::path& file, int pass) {
        // Each pass reads and substitutes the file anew. readJson stays outside the try because
        // its errors already name the file.
        json doc = readJson(file);
        const std::string where = fs::relative(file, _root).string();
        try {
            substituteAnswers(doc, _answers);
            checkKeys(doc, {"images", "sheets", "plists", "sounds", "scenes"}, where);
            if (pass == 0) {
                for (const json& image : doc.value("images", json::array())) writeImage(image, where);
                for (const json& sheet : doc.value("sheets", json::array())) writeSheet(sheet, where);
                return;
            }
            for (const json& plist : doc.value("plists", json::array())) writePlist(plist, where);
            for (const json& sound : doc.value("sounds", json::array())) writeSound(sound, where);
            for (const json& scene : resolveLikes(doc.value("scenes", json::array()))) writeScene(scene, where);
        } catch (const std::exception& e) {
            // Every fault names the description it comes from.
            const std::string what = e.what();
            // A message that already begins with `where` comes from one of the checks inside and
            // is not given the prefix twice.
            throw std::runtime_error(what.rfind(where, 0) == 0 ? what : where + ": " + what);
        }
    }

    // A list of three becomes "std::array<int, 3> door{4, 1, 7};" and a single number an array of
    // one. The names are written out as C++ identifiers, so an answer needs a name that C++
    // accepts. The map keeps them sorted, which makes the text the same from run to run.
    void writeAnswersHeader(const fs::path& header) {
        std::ostringstream text;
        text << "// Made by respack from resources/answers.d: the answers the puzzles check,\n"
                "// the same numbers the scene files draw as clues.\n"
                "#pragma once\n\n#include <array>\n\nnamespace answers {\n\n";
        for (const auto& [name, numbers] : _answers) {
            text << "inline constexpr std::array<int, " << numbers.size() << "> " << name << "{";
            for (std::size_t i = 0; i < numbers.size(); ++i) text << (i ? ", " : "") << numbers[i];
            text << "};\n";
        }
        text << "\n}  // namespace answers\n";
        // An Output of its own leaves the header alone when nothing changed, yet keeps it out of
        // the pack's counts and its list of files.
        Output headerOut(header.parent_path());
        headerOut.write(header.filename().string(), text.str());
    }

    // The rooms' pictures of each character (its figure and the figure's
    // variants, "anri" and "anri.outfit"), so that a talk can hide the
    // room's own figure of whoever it shows in its portraits.
    void writeFigurePictures() {
        std::map<std::string, std::vector<std::string>> pictures;
        for (const auto& [file, figure] : _output.figures()) {
            if (file.rfind(kRoomPictures, 0) != 0) continue;
            // A character's figure is named by a single word; its variants
            // add one ("place.door", "mouse.3" are no one's).
            const std::string who = figure.substr(0, figure.find('.'));
            if (isFigure(who)) pictures[who].push_back(file);
        }
        // Without a new table, one listed by the previous run counts as stale and makePack removes
        // it.
        if (pictures.empty()) return;  // a pack without rooms
        engine::ValueMap value;
        for (auto& [who, files] : pictures) {
            engine::ValueVector list;
            for (const std::string& file : files) list.push_back(engine::Value(file));
            value[who] = engine::Value(std::move(list));
        }
        std::string text, error;
        if (!engine::PropertyList::serialize(engine::Value(std::move(value)), &text, &error))
            throw std::runtime_error(std::string(kFigurePictures) + ": " + error);
        _output.write(kFigurePictures, text);
    }

    Output& output() { return _output; }

private:
    void writeImage(const json& image, const std::string& where) {
        checkKeys(image, {"file"}, where + ": image");
        const std::string file = image.at("file").get<std::string>();
        const Picture picture = pictureFromJson(image, _palettes, Picture{});
        const std::string extension = fs::path(file).extension().string();
        _output.write(file,
                      extension == ".jpg" || extension == ".jpeg" ? pictureToJpeg(picture) : pictureToPng(picture));
        _frameSizes[file] = {picture.width, picture.height};
    }

    void writeSheet(const json& sheet, const std::string& where) {
        checkKeys(sheet, {"file", "frames"}, where + ": sheet");
        const std::string file = sheet.at("file").get<std::string>();
        std::vector<SheetFrame> frames;
        for (const json& frame : sheet.at("frames")) {
            checkKeys(frame, {"name"}, where + ": " + file);
            for (const auto& [name, number] : expandRange(frame.at("name").get<std::string>())) {
                Picture defaults;
                // A frame without a "label" starts from its own name less the extension, "door08"
                // for "door08.png"; the JSON is read anew for each number because this default
                // differs.
                defaults.label = name.substr(0, name.rfind('.'));
                Picture picture = pictureFromJson(frame, _palettes, defaults);
                if (!number.empty()) {
                    // "Door {}" becomes "Door 08", with the padding of the file name; only the
                    // first mark is replaced.
                    const std::size_t mark = picture.label.find("{}");
                    if (mark != std::string::npos) picture.label.replace(mark, 2, number);
                }
                frames.push_back(SheetFrame{name, picture});
                // Same table as the images, but keyed like "ui.plist:door08.png", since two sheets
                // may use the same frame name.
                _frameSizes[file + ":" + name] = {picture.width, picture.height};
            }
        }
        std::string texture = file.substr(0, file.rfind('.')) + ".png";
        // "Image/ui.plist" puts its texture at "Image/ui.png", and packSheet is told just
        // "ui.png". With no folder in the name, npos + 1 wraps to 0 and the whole name is used.
        const std::string textureName = texture.substr(texture.rfind('/') + 1);
        try {
            PackedSheet packed = packSheet(frames, textureName);
            _output.write(texture, packed.png);
            _output.write(file, packed.plist);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(where + ": " + file + ": " + e.what());
        }
    }

    void writePlist(const json& plist, const std::string& where) {
        checkKeys(plist, {"file", "value"}, where + ": plist");
        const std::string file = plist.at("file").get<std::string>();
        const engine::Value value = plistValue(plist.at("value"), where + ": " + file);
        std::string text, error;
        if (!engine::PropertyList::serialize(value, &text, &error))
            throw std::runtime_error(where + ": " + file + ": " + error);
        _output.write(file, text);
    }

    void writeSound(const json& sound, const std::string& where) {
        checkKeys(sound, {"file", "notes", "seconds", "style", "wave", "step"}, where + ": sound");
        Tone tone;
        for (const json& n : sound.at("notes")) tone.semitones.push_back(n.get<double>());
        tone.seconds = sound.at("seconds").get<double>();
        if (tone.seconds <= 0 || tone.seconds > 60)
            throw std::runtime_error(where + ": \"seconds\" must be in (0, 60]");
        const std::string style = sound.value("style", std::string("chord"));
        if (style != "chord" && style != "arpeggio")
            throw std::runtime_error(where + ": \"style\" is chord or arpeggio");
        tone.arpeggio = style == "arpeggio";
        tone.step = sound.value("step", 0.25);
        if (tone.step <= 0) throw std::runtime_error(where + ": \"step\" must be positive");
        const std::string wave = sound.value("wave", std::string("sine"));
        // An unknown name falls through to Sine here, so the check that follows has to stay.
        tone.wave = wave == "square" ? Wave::Square : wave == "triangle" ? Wave::Triangle : Wave::Sine;
        if (wave != "square" && wave != "triangle" && wave != "sine")
            throw std::runtime_error(where + ": unknown wave \"" + wave + "\"");
        _output.write(sound.at("file").get<std::string>(), encodeMp3(synthesise(tone)));
    }

    // expandScene is given the frame sizes collected in pass 0, so it must not run earlier. The
    // expanded scene then passes as JSON text into scenewriter's own document, and faults found
    // there get the scene's file name.
    void writeScene(const json& scene, const std::string& where) {
        const std::string file = scene.at("file").get<std::string>();
        const json document = expandScene(scene, _palettes, _frameSizes, _output);
        std::vector<std::uint8_t> bytes;
        try {
            bytes = scenewriter::serialise(scenewriter::documentFromJson(document.dump()));
        } catch (const std::exception& e) {
            throw std::runtime_error(file + ": " + e.what());
        }
        _output.write(file, bytes);
    }

    fs::path _root;
    Output _output;
    Palettes _palettes;
    Answers _answers;
    FrameSizes _frameSizes;
};

}  // namespace

PackResult makePack(const fs::path& descriptions, const fs::path& out, const fs::path& answersHeader) {
    if (!fs::is_directory(descriptions)) throw std::runtime_error(descriptions.string() + ": no such folder");
    Packer packer(descriptions, out);
    packer.loadShared();
    // The outer loop is over passes: all files finish pass 0 before any starts pass 1, or a scene
    // could be expanded before a later file has given its frame sizes.
    for (int pass = 0; pass < 2; ++pass) {
        for (const fs::path& file : jsonFilesBelow(descriptions)) {
            // The first part of the relative path decides: "palettes.d/base.json" is skipped
            // because loadShared has read it. Files below "inventory" are skipped as well, while
            // other folders and files at the top are described.
            const std::string top = fs::relative(file, descriptions).begin()->string();
            if (top == "palettes.d" || top == "answers.d" || top == "inventory") continue;
            packer.describe(file, pass);
        }
    }
    packer.writeFigurePictures();
    if (!answersHeader.empty()) packer.writeAnswersHeader(answersHeader);

    PackResult result;
    const std::set<std::string>& written = packer.output().written();
    result.files = static_cast<int>(written.size());
    result.changed = packer.output().changed();
    // On a first run there is no list; the stream fails to open, the loop does not start and
    // nothing is removed.
    std::ifstream oldManifest(out / kManifest);
    for (std::string line; std::getline(oldManifest, line);) {
        if (line.empty() || written.count(line) || line.find("..") != std::string::npos) continue;
        // A file already gone, or one that cannot be removed, is not counted and does not stop the
        // run.
        std::error_code ignored;
        if (fs::remove(out / line, ignored)) ++result.removed;
    }
    std::ofstream manifest(out / kManifest, std::ios::trunc);
    for (const std::string& name : written) manifest << name << "\n";
    if (!manifest) throw std::runtime_error((out / kManifest).string() + ": cannot be written");
    return result;
}

}  // namespace respack
