// Checks the built and committed assets against tools/asset-manifest.txt, the one list of every
// asset path the game loads: each exists, images decode at the size their users assume (atlas
// cells divide the width, characters fill their physics body), sounds decode without clipping,
// music loops join without a click, and the scene and particle files name only assets that exist.
//
// Images are decoded with stb_image here (static, so it cannot clash with the engine's copy).
// Ogg Vorbis is decoded with libvorbisfile, loaded at run time because the test executable's link
// line is shared with the other asset tests.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One line of the manifest: the path comes first, then any number of bare flags or key=value
// words.
struct Entry {
    std::string path;
    std::map<std::string, std::string> attrs;  // flags map to "1"
    bool has(const std::string& k) const { return attrs.count(k) > 0; }
    // Reads a value such as "64x80" as {64, 80}; a part that does not parse stays 0. at() throws
    // when the key is absent, so callers ask has() first.
    std::pair<int, int> dims(const std::string& k) const {
        int w = 0, h = 0;
        std::sscanf(attrs.at(k).c_str(), "%dx%d", &w, &h);
        return {w, h};
    }
};

// A '#' starts a comment anywhere in a line, and a line left without words is skipped. The line
// "a.png cell=20x30 chars=10 # digits" gives the path a.png with cell "20x30" and chars "10". A
// file that cannot be opened gives an empty list, which ListsEveryAssetOnce catches by its size.
std::vector<Entry> readManifest() {
    std::vector<Entry> out;
    std::ifstream in(std::string(JUMPGAME_SOURCE_DIR) + "/tools/asset-manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        Entry e;
        if (!(words >> e.path)) continue;
        std::string w;
        while (words >> w) {
            auto eq = w.find('=');
            if (eq == std::string::npos)
                e.attrs[w] = "1";
            else
                e.attrs[w.substr(0, eq)] = w.substr(eq + 1);
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The manifest is read at the first call and shared by the tests from then on, so they must treat
// it as fixed.
const std::vector<Entry>& manifest() {
    static const std::vector<Entry> entries = readManifest();
    return entries;
}

// The build's asset folder first, then the committed one, as the game searches them.
std::string locate(const std::string& rel) {
    for (const char* root : {JUMPGAME_ASSET_DIR, JUMPGAME_SOURCE_ASSET_DIR}) {
        fs::path p = fs::path(root) / rel;
        if (fs::is_regular_file(p)) return p.string();
    }
    // Empty means that neither folder holds a regular file of that name. The existence tests
    // report it; the tests of contents skip such an entry, so one missing file does not fail them
    // as well.
    return {};
}

// A file that cannot be opened reads as an empty string, so callers locate it first. Binary mode
// keeps the bytes as they are on disk.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isImage(const std::string& p) {
    return endsWith(p, ".png") || endsWith(p, ".jpg");
}

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // Four bytes a pixel, row after row, with alpha as the fourth: in an image 10 wide, pixel (2,
    // 1) has its alpha at (10 + 2) * 4 + 3 = 51. There is no range check, so x and y must lie
    // inside the image.
    unsigned char alpha(int x, int y) const { return rgba[(size_t(y) * w + x) * 4 + 3]; }
};

// Asks stb_image for four channels whatever the file holds, so a picture without alpha comes out
// fully opaque. The pixels are copied into img before stb's buffer is freed. On failure rgba is
// left alone and stbi_failure_reason() tells why.
bool decode(const std::string& path, Image& img) {
    std::string bytes = readFile(path);
    int n = 0;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              int(bytes.size()), &img.w, &img.h, &n, 4);
    if (!px) return false;
    img.rgba.assign(px, px + size_t(img.w) * img.h * 4);
    stbi_image_free(px);
    return true;
}

TEST(AssetManifest, ListsEveryAssetOnce) {
    // Stops here if the list is too short: the loops over the manifest would otherwise have little
    // or nothing to check and could pass.
    ASSERT_GT(manifest().size(), 500u) << "the manifest could not be read";
    std::map<std::string, int> seen;
    for (const Entry& e : manifest()) ++seen[e.path];
    for (const auto& [path, n] : seen) EXPECT_EQ(n, 1) << path;
}

// Takes either the entries flagged "level" or all the others, and collects the missing paths
// first, so that a single failure names them all.
void expectAllExist(bool levels) {
    std::vector<std::string> missing;
    for (const Entry& e : manifest())
        if (e.has("level") == levels && locate(e.path).empty()) missing.push_back(e.path);
    std::string list;
    for (const auto& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing:" << list;
}

TEST(AssetManifest, EveryListedAssetExists) {
    expectAllExist(false);
}

// The 76 level files, kept apart so that a missing level does not hide the other checks.
TEST(AssetManifest, EveryLevelFileExists) {
    expectAllExist(true);
}

TEST(AssetManifest, ImagesDecodeAtTheSizesTheirUsersAssume) {
    int checked = 0;
    for (const Entry& e : manifest()) {
        if (!isImage(e.path)) continue;
        std::string file = locate(e.path);
        if (file.empty()) continue;  // reported by EveryListedAssetExists
        SCOPED_TRACE(e.path);
        Image img;
        ASSERT_TRUE(decode(file, img)) << stbi_failure_reason();
        ++checked;
        // The first attribute that matches decides the rule: an exact size, then a strip of cells,
        // then a tile sheet. An image with none of these only has to measure 8 to 2048 pixels each
        // way.
        if (e.has("size")) {
            auto [w, h] = e.dims("size");
            EXPECT_EQ(img.w, w);
            EXPECT_EQ(img.h, h);
        } else if (e.has("cell")) {
            auto [cw, ch] = e.dims("cell");
            int chars = std::stoi(e.attrs.at("chars"));
            // With cell=20x30 and chars=10 the image must be 200 x 30. The remainder is checked on
            // its own because a width of 205 would still divide down to 10 cells.
            EXPECT_EQ(img.w % cw, 0) << "cells must divide the width";
            EXPECT_EQ(img.w / cw, chars);
            EXPECT_EQ(img.h, ch);
        } else if (e.has("tiles")) {
            auto [tw, th] = e.dims("tiles");
            int cols = std::stoi(e.attrs.at("columns"));
            // The number of columns is fixed but the number of rows is free: tiles=32x32 with
            // columns=4 needs a width of 128 and a height of any whole number of tiles, such as 96
            // for three rows.
            EXPECT_EQ(img.w, tw * cols);
            EXPECT_EQ(img.h % th, 0);
            EXPECT_GE(img.h / th, 1);
        } else {
            EXPECT_GE(img.w, 8);
            EXPECT_GE(img.h, 8);
            EXPECT_LE(img.w, 2048);
            EXPECT_LE(img.h, 2048);
        }
        if (endsWith(e.path, ".png")) {
            bool anyVisible = false;
            // Steps through the alpha bytes alone and stops at the first that is not 0. JPEG has
            // no alpha and decodes as opaque, so only PNG files are asked.
            for (size_t i = 3; i < img.rgba.size() && !anyVisible; i += 4) anyVisible = img.rgba[i] > 0;
            EXPECT_TRUE(anyVisible) << "an empty image";
        }
    }
    EXPECT_GT(checked, 0);
}

// Every cell of a character-map atlas must hold a glyph: a blank cell shows as a missing digit.
TEST(AssetManifest, EveryAtlasCellHoldsAGlyph) {
    for (const Entry& e : manifest()) {
        if (!e.has("cell")) continue;
        std::string file = locate(e.path);
        if (file.empty()) continue;
        SCOPED_TRACE(e.path);
        Image img;
        ASSERT_TRUE(decode(file, img));
        auto [cw, ch] = e.dims("cell");
        for (int c = 0; c * cw < img.w; ++c) {
            int ink = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = c * cw; x < (c + 1) * cw; ++x) ink += img.alpha(x, y) > 128;
            // More than a twelfth of the cell must be fairly opaque: over 50 pixels of the 600 in
            // a 20 x 30 cell. The message works out the character from "first", so with first=0 a
            // blank cell 3 is reported as '3'.
            EXPECT_GT(ink, cw * ch / 12)
                << "cell " << c << " ('" << char(e.attrs.at("first")[0] + c) << "') is blank";
            // glyphs stay inside their cell, or they bleed into the neighbour's
            for (int y = 0; y < ch; ++y) {
                // The outermost columns may hold the faint fringe of a smoothed glyph, up to an
                // alpha of 39, but no solid stroke.
                EXPECT_LT(img.alpha(c * cw, y), 40) << "cell " << c << " touches its left edge";
                EXPECT_LT(img.alpha((c + 1) * cw - 1, y), 40) << "cell " << c << " touches its right edge";
            }
        }
    }
}

// The body sprite is drawn at half scale over a physics body of 52 x 60 pixels (size type 0),
// centred on it: the opaque figure must fill about 104 x 120 image pixels round the image's
// centre, with the feet on the body's bottom edge (60 image pixels below the centre), and nothing
// of it may be cut off at the image's edges, walking frames included.
TEST(AssetManifest, CharactersFillTheirPhysicsBody) {
    for (int c = 0; c < 27; ++c) {
        for (const char* frame : {"stay0", "stay1", "stay2", "stay3", "walk0", "walk1", "walk2", "walk3",
                                  "walk4", "walk5", "walk6"}) {
            std::string rel = "player/player" + std::to_string(c) + "/" + frame + ".png";
            std::string file = locate(rel);
            if (file.empty()) continue;
            SCOPED_TRACE(rel);
            Image img;
            ASSERT_TRUE(decode(file, img));
            // The box starts inside out, so the first opaque pixel sets all four sides. If there
            // is none, x1 stays -1 and the assertion below stops the test before a width is worked
            // out from it.
            int x0 = img.w, x1 = -1, y0 = img.h, y1 = -1;
            for (int y = 0; y < img.h; ++y)
                for (int x = 0; x < img.w; ++x)
                    if (img.alpha(x, y) >= 128) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                        y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
            ASSERT_GE(x1, 0);
            int w = x1 - x0 + 1, h = y1 - y0 + 1;
            EXPECT_GE(w, 88) << "figure narrower than the body";
            EXPECT_GE(h, 100) << "figure shorter than the body";
            // y1 is the lowest opaque row, as rows count downwards. In an image 160 high the feet
            // belong at 80 + 60 = 140, and rows 136 to 144 pass.
            EXPECT_NEAR(y1, img.h / 2.0 + 60, 4) << "feet not on the body's bottom edge";
            EXPECT_NEAR((x0 + x1) / 2.0, img.w / 2.0, 12) << "figure not centred on the body";
            // The strongest alpha on the four border lines. A figure that runs past the image
            // leaves solid pixels there, while a soft outline below 60 is let through.
            int edge = 0;
            for (int x = 0; x < img.w; ++x)
                edge = std::max({edge, int(img.alpha(x, 0)), int(img.alpha(x, img.h - 1))});
            for (int y = 0; y < img.h; ++y)
                edge = std::max({edge, int(img.alpha(0, y)), int(img.alpha(img.w - 1, y))});
            EXPECT_LT(edge, 60) << "the figure is cut off at the image's edge";
        }
    }
}

// -- sound ----------------------------------------------------------------------------------

struct Vorbis {
    // The handle is closed with this object, and the function pointers lead into that library, so
    // a Vorbis must outlive every decodeOgg call that uses it.
    void* lib = nullptr;
    int (*open)(const char*, OggVorbis_File*) = nullptr;
    long (*read)(OggVorbis_File*, float***, int, int*) = nullptr;
    vorbis_info* (*info)(OggVorbis_File*, int) = nullptr;
    ogg_int64_t (*total)(OggVorbis_File*, int) = nullptr;
    int (*clear)(OggVorbis_File*) = nullptr;
    Vorbis() {
        // When the library is not installed all the pointers stay null and ok() is false; the
        // tests then skip, or check less, instead of failing.
        lib = dlopen("libvorbisfile.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        // dlsym returns a bare pointer, so the compiler cannot compare these signatures with the
        // library's: the members above have to match vorbisfile.h by hand. A symbol that is not
        // found is null, which ok() also catches.
        open = reinterpret_cast<decltype(open)>(dlsym(lib, "ov_fopen"));
        read = reinterpret_cast<decltype(read)>(dlsym(lib, "ov_read_float"));
        info = reinterpret_cast<decltype(info)>(dlsym(lib, "ov_info"));
        total = reinterpret_cast<decltype(total)>(dlsym(lib, "ov_pcm_total"));
        clear = reinterpret_cast<decltype(clear)>(dlsym(lib, "ov_clear"));
    }
    ~Vorbis() {
        if (lib) dlclose(lib);
    }
    bool ok() const { return open && read && info && total && clear; }
};

struct Sound {
    int rate = 0, channels = 0;
    std::vector<float> samples;  // first channel
};

// Decodes a whole file and keeps its first channel. It returns false if the file does not open, if
// a read reports an error, or if the number of samples differs from the length the stream states.
// Call it only when v.ok() is true.
bool decodeOgg(const Vorbis& v, const std::string& path, Sound& out) {
    OggVorbis_File f;
    if (v.open(path.c_str(), &f) != 0) return false;
    vorbis_info* vi = v.info(&f, -1);
    out.rate = int(vi->rate);
    out.channels = vi->channels;
    ogg_int64_t expected = v.total(&f, -1);
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // A read gives at most 4096 samples per channel and often fewer, so only 0 means the end.
        // The buffers behind pcm belong to the decoder, which is why the samples are copied before
        // the next read.
        long n = v.read(&f, &pcm, 4096, &section);
        if (n < 0) {
            v.clear(&f);
            return false;
        }
        if (n == 0) break;
        out.samples.insert(out.samples.end(), pcm[0], pcm[0] + n);
    }
    v.clear(&f);
    return expected == ogg_int64_t(out.samples.size());
}

bool oggHeaderLooksRight(const std::string& bytes) {
    // first page "OggS", first packet the Vorbis identification header
    return bytes.size() > 64 && bytes.compare(0, 4, "OggS") == 0 &&
           bytes.find("\x01vorbis") != std::string::npos;
}

TEST(AssetManifest, SoundsDecodeWithoutClipping) {
    Vorbis vorbis;
    // 10^(-1/20) is about 0.891 of full scale.
    const float limit = std::pow(10.f, -1.f / 20.f);  // -1 dBFS
    for (const Entry& e : manifest()) {
        if (!e.has("sound") && !e.has("music")) continue;
        std::string file = locate(e.path);
        if (file.empty()) continue;
        SCOPED_TRACE(e.path);
        EXPECT_TRUE(oggHeaderLooksRight(readFile(file)));
        // The header check above has already run for this file, so a machine without the library
        // still notices a file that is not Ogg Vorbis.
        if (!vorbis.ok()) continue;  // headers only without the decoder library
        Sound s;
        ASSERT_TRUE(decodeOgg(vorbis, file, s));
        EXPECT_EQ(s.rate, 44100);
        // samples holds one channel, so its size divided by the rate is the length whatever the
        // number of channels: 88200 samples at 44100 last 2 seconds.
        float seconds = float(s.samples.size()) / float(s.rate);
        float peak = 0.f;
        for (float x : s.samples) peak = std::max(peak, std::fabs(x));
        EXPECT_LE(peak, limit) << "peak " << 20 * std::log10(peak) << " dBFS";
        EXPECT_GT(peak, 0.1f) << "almost silent";
        if (e.has("sound")) {
            EXPECT_GT(seconds, 0.04f);
            EXPECT_LT(seconds, 8.f) << "effects are short";
        } else if (e.has("loop")) {
            EXPECT_GE(seconds, 20.f);
            EXPECT_LE(seconds, 40.f);
        } else {
            EXPECT_GE(seconds, 3.f);
        }
    }
    // Comes after the loop so that the headers are checked first; the test then shows as skipped,
    // not as a full pass.
    if (!vorbis.ok()) GTEST_SKIP() << "libvorbisfile.so.3 not found: checked the Ogg headers only";
}

// Played again and again, a loop must not click: it starts and ends near a zero crossing and the
// step from its last sample to its first is no bigger than the steps around it.
TEST(AssetManifest, MusicLoopsJoinWithoutAClick) {
    Vorbis vorbis;
    if (!vorbis.ok()) GTEST_SKIP() << "libvorbisfile.so.3 not found";
    int loops = 0;
    for (const Entry& e : manifest()) {
        if (!e.has("loop")) continue;
        std::string file = locate(e.path);
        if (file.empty()) continue;
        SCOPED_TRACE(e.path);
        Sound s;
        ASSERT_TRUE(decodeOgg(vorbis, file, s));
        // The steps below reach x[2] and x[n - 3], which a shorter sound would not have.
        ASSERT_GT(s.samples.size(), 4u);
        ++loops;
        const auto& x = s.samples;
        size_t n = x.size();
        EXPECT_LT(std::fabs(x[0]), 0.06f);
        EXPECT_LT(std::fabs(x[n - 1]), 0.06f);
        // The largest of the two steps at the start and the two at the end. If it is 0.02, the
        // jump from the last sample back to the first may be up to 2 * 0.02 + 0.01 = 0.05; the
        // constant leaves some room when the ends are almost flat.
        float around = std::max({std::fabs(x[1] - x[0]), std::fabs(x[2] - x[1]),
                                 std::fabs(x[n - 1] - x[n - 2]), std::fabs(x[n - 2] - x[n - 3])});
        EXPECT_LE(std::fabs(x[0] - x[n - 1]), 2.f * around + 0.01f);
    }
    // Without this, a manifest with no loop entries, or with none of their files found, would pass
    // unchecked.
    EXPECT_GT(loops, 0);
}

TEST(AssetManifest, FontIsATrueTypeFile) {
    for (const Entry& e : manifest()) {
        if (!e.has("font")) continue;
        std::string file = locate(e.path);
        if (file.empty()) continue;
        std::string bytes = readFile(file);
        ASSERT_GT(bytes.size(), 1000000u) << "a CJK font is several megabytes";
        // The length 4 is given because the signature begins with a zero byte, where a plain C
        // string would end. OpenType fonts with CFF outlines start with "OTTO" and fail here.
        EXPECT_EQ(bytes.compare(0, 4, std::string("\x00\x01\x00\x00", 4)), 0) << "not a plain TrueType file";
    }
}

// -- scene and particle files --------------------------------------------------------------

struct SceneNode {
    // Copies of the attributes of the same names, both empty on the root that readScene makes.
    std::string type, name;
    std::map<std::string, std::string> attrs;
    std::vector<std::unique_ptr<SceneNode>> children;
    // Looks at the node itself, then goes through its children in file order, depth first, and
    // returns the first match or null. The pointer belongs to the tree and is good only while the
    // root lives.
    const SceneNode* find(const std::string& n) const {
        if (name == n) return this;
        for (const auto& c : children)
            if (const SceneNode* f = c->find(n)) return f;
        return nullptr;
    }
    void each(const std::function<void(const SceneNode&)>& fn) const {
        fn(*this);
        for (const auto& c : children) c->each(fn);
    }
};

// Our scene files are plain: <node .../> and <node ...> ... </node> elements and comments.
std::unique_ptr<SceneNode> readScene(const std::string& text) {
    // Group 1 is the slash of a closing tag, group 2 the attributes, group 3 the slash of an
    // element that closes itself. Group 2 takes as little as it can, so that the last slash is
    // left for group 3. A '>' inside an attribute value would end the tag early.
    static const std::regex tag(R"(<(/?)node\b([^>]*?)(/?)>)");
    static const std::regex attr(R"re((\w+)="([^"]*)")re");
    // Comments go first, or a node that is commented out would count as present.
    std::string body = std::regex_replace(text, std::regex("<!--[\\s\\S]*?-->"), "");
    auto root = std::make_unique<SceneNode>();
    // The last entry is the element still open, which takes the next node as its child. For a node
    // "a" around a self-closing "b", "a" is pushed, "b" is added to it, and the closing tag pops
    // "a".
    std::vector<SceneNode*> stack{root.get()};
    for (auto it = std::sregex_iterator(body.begin(), body.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1] == "/") {
            // The root is never popped, so a closing tag too many is ignored and back() stays
            // valid.
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        auto n = std::make_unique<SceneNode>();
        // The iterator below points into this string, so it needs a named copy that lasts as long
        // as the loop.
        std::string attrs = m[2];
        for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attr); a != std::sregex_iterator();
             ++a)
            n->attrs[(*a)[1]] = (*a)[2];
        n->type = n->attrs["type"];
        n->name = n->attrs["name"];
        // Taken before the move empties n. The node itself stays where it is on the heap when the
        // list of children grows, so the stack can hold plain pointers.
        SceneNode* raw = n.get();
        stack.back()->children.push_back(std::move(n));
        if (m[3] != "/") stack.push_back(raw);
    }
    return root;
}

// Null only when the file is in neither folder: readScene gives a root even for text without
// nodes, and missing nodes show up in the searches that follow.
std::unique_ptr<SceneNode> loadScene(const std::string& rel) {
    std::string file = locate(rel);
    if (file.empty()) return nullptr;
    return readScene(readFile(file));
}

void expectImagesExist(const SceneNode& root, const std::string& scene) {
    root.each([&](const SceneNode& n) {
        // An attribute may be left out, but one that is there must name a file. An empty value
        // fails too, because it leads to the asset folder itself, which is not a regular file.
        for (const char* key : {"image", "normal", "pressed", "disabled"}) {
            auto it = n.attrs.find(key);
            if (it != n.attrs.end()) {
                EXPECT_FALSE(locate(it->second).empty())
                    << scene << ": node \"" << n.name << "\" names the missing " << it->second;
            }
        }
    });
}

TEST(AssetManifest, LoadingSceneHoldsItsNodes) {
    auto scene = loadScene("studioCSB/Loading.csb");
    ASSERT_TRUE(scene);
    expectImagesExist(*scene, "Loading.csb");
    const SceneNode* bar = scene->find("loadingBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->type, "LoadingBar");
    EXPECT_TRUE(scene->find("runPlayer"));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(scene->find("player" + std::to_string(i))) << i;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(scene->find("point" + std::to_string(i))) << i;
}

TEST(AssetManifest, ChapterWheelSceneHoldsItsNodes) {
    auto scene = loadScene("studioCSB/selectPass.csb");
    ASSERT_TRUE(scene);
    expectImagesExist(*scene, "selectPass.csb");
    for (const char* name : {"cloudNode", "gameBg0", "gameBg1"}) EXPECT_TRUE(scene->find(name)) << name;
    EXPECT_EQ(scene->find("gameBg0")->type, "Sprite");
    EXPECT_EQ(scene->find("gameBg1")->type, "Sprite");
    const SceneNode* wheel = scene->find("chapter");
    ASSERT_TRUE(wheel);
    // How many articles each chapter holds, numbered from 0: chapter0 needs article0 to article14,
    // and finding article15 would be one too many.
    const int articles[4] = {15, 18, 23, 17};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("chapter" + std::to_string(i));
        // The searches below start from this chapter and not from the scene, because the chapters
        // use the same names for their parts and find() would stop at the first one.
        const SceneNode* chapter = wheel->find("chapter" + std::to_string(i));
        ASSERT_TRUE(chapter);
        for (int j = 0; j < articles[i]; ++j) EXPECT_TRUE(chapter->find("article" + std::to_string(j))) << j;
        EXPECT_FALSE(chapter->find("article" + std::to_string(articles[i]))) << "one article too many";
        const SceneNode* unlock = chapter->find("woodGas");
        ASSERT_TRUE(unlock);
        EXPECT_EQ(unlock->type, "Button");
        EXPECT_TRUE(chapter->find("yijiesuo"));
        EXPECT_TRUE(chapter->find("star"));
    }
}

TEST(AssetManifest, ParticleFilesNameExistingTextures) {
    // Captures the text of the string that follows the key, with any white space between the two.
    static const std::regex texture(R"(<key>textureFileName</key>\s*<string>([^<]*)</string>)");
    for (const Entry& e : manifest()) {
        if (!endsWith(e.path, ".plist")) continue;
        std::string file = locate(e.path);
        if (file.empty()) continue;
        SCOPED_TRACE(e.path);
        std::string text = readFile(file);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, texture));
        // The texture is looked up from the asset folders, not from the folder of the particle
        // file, so its name must be a path from there.
        EXPECT_FALSE(locate(m[1]).empty()) << m[1];
        // Only the presence of these keys is checked; their values are not read.
        for (const char* key :
             {"maxParticles", "duration", "emitterType", "particleLifespan", "startParticleSize"})
            EXPECT_NE(text.find(std::string("<key>") + key + "</key>"), std::string::npos) << key;
    }
}

}  // namespace
