/*
 * Tests how Texture2D stores, encodes, decodes and uploads pixels, and how sprites and the asset
 * loader make use of it. A small pattern texture encoded to PNG feeds the round trip, the
 * truncated image, the sprite and the asset file, while bare PNG headers claim sizes that must be
 * refused before any pixel data is needed. Failures are checked twice, by a false or null result
 * or a failed handle, and in several cases by the logged message. Quality settings and the asset
 * root are global, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/assets.hpp"
#include "engine/quality.hpp"
#include "engine/texture.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

class TextureTest : public testing_support::EngineTest {
protected:
    void TearDown() override {
        // Without this, the mipmap limit of 3 set in one test would still shrink the uploads of
        // the next.
        QualitySettings::ResetForTests();
        Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // A 3 x 2 texture with a different colour in every pixel.
    static std::shared_ptr<Texture2D> Pattern() {
        auto t = std::make_shared<Texture2D>(3, 2);
        // The middle column has alpha 0 but keeps a red of 0.5, so an encoder that dropped the
        // colour of transparent pixels would be noticed.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) t->SetPixel(x, y, Color{x / 2.0f, y * 1.0f, 0.2f, x == 1 ? 0.0f : 1.0f});
        return t;
    }
    // A PNG header (signature and IHDR) claiming the given size, with no image data.
    static std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h) {
        std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        // PNG stores sizes with the high byte first: 8193 becomes 00 00 20 01.
        for (uint32_t v : {w, h})
            for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
        for (uint8_t v : {8, 6, 0, 0, 0}) b.push_back(v);  // 8-bit RGBA
        for (int i = 0; i < 4; ++i) b.push_back(0);      // CRC (stb does not check it)
        return b;
    }
};

TEST_F(TextureTest, PngEncodeThenDecodeGivesTheSamePixels) {
    auto t = Pattern();
    std::vector<uint8_t> png = t->EncodeToPNG();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    Texture2D back;
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels32(), t->pixels32());
    // Rows stay bottom-up: pixel (2, 1) is the top-right one.
    EXPECT_EQ(back.pixels32()[5], (Color32{255, 255, 51, 255}));
}

TEST_F(TextureTest, JpegDecodes) {
    Texture2D red(16, 8);
    std::vector<Color> px(16 * 8, Color{0.8f, 0.1f, 0.1f, 1.0f});
    ASSERT_TRUE(red.SetPixels(px));
    std::vector<uint8_t> jpg = red.EncodeToJPG(90);
    ASSERT_GT(jpg.size(), 2u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(jpg));
    EXPECT_EQ(back.width, 16);
    EXPECT_EQ(back.height, 8);
    // Index 37 is column 5 of row 2. The colours should be 0.8 * 255 = 204 and 0.1 * 255, about
    // 26; JPEG is lossy, hence the margin of 6. It has no alpha channel, so alpha reads as 255.
    const Color32 c = back.pixels32()[37];
    EXPECT_NEAR(c.r, 204, 6);
    EXPECT_NEAR(c.g, 26, 6);
    EXPECT_EQ(c.a, 255);
}

TEST_F(TextureTest, BadImageBytesReturnFalseAndKeepTheTexture) {
    const std::vector<uint8_t> good = Pattern()->EncodeToPNG();
    // The third case is refused for its area: 8192 x 2049 at 4 bytes a pixel is one row, 32 KiB,
    // more than 64 MiB.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"too wide", PngHeader(8193, 4), "exceeds the limits"},
        {"too tall", PngHeader(4, 8193), "exceeds the limits"},
        {"above 64 MB decoded", PngHeader(8192, 2049), "exceeds the limits"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), "LoadImage"},
        {"not an image", {'h', 'e', 'l', 'l', 'o'}, "not a PNG or JPEG"},
        {"empty", {}, "LoadImage"},
    };
    for (const Case& c : cases) {
        Texture2D t(2, 2);
        t.SetPixel(1, 1, Color::green());
        log.Clear();
        EXPECT_FALSE(t.LoadImage(c.bytes)) << c.name;
        EXPECT_EQ(log.Count(LogType::Error), 1) << c.name;
        EXPECT_TRUE(log.ContainsSubstring(c.message)) << c.name;
        EXPECT_EQ(t.width, 2) << c.name;
        EXPECT_EQ(t.GetPixel(1, 1), Color::green()) << c.name;
    }
}

TEST_F(TextureTest, PixelsOutsideAreIgnoredAndApplyMarksForUpload) {
    Texture2D t(4, 4, TextureFormat::RGBA32, true);
    t.SetPixel(-1, 0, Color::red());
    t.SetPixel(4, 0, Color::red());
    EXPECT_EQ(t.GetPixel(9, 9), Color::clear());
    EXPECT_FALSE(t.SetPixels(std::vector<Color>(3)));
    EXPECT_FALSE(t.uploadPending());
    t.Apply();
    EXPECT_TRUE(t.uploadPending());
    EXPECT_EQ(t.mipmapCount(), 3);
    // The global texture limit halves the uploaded size of textures with mips.
    EXPECT_EQ(t.uploadWidth(), 4);
    QualitySettings::SetGlobalTextureMipmapLimit(1);
    EXPECT_EQ(t.uploadWidth(), 2);
    // Each step of the limit halves the size, so 1 gave 4 / 2 = 2. Three steps would end below one
    // pixel, so the size stops at 1.
    QualitySettings::SetGlobalTextureMipmapLimit(3);
    EXPECT_EQ(t.uploadHeight(), 1);  // never below the last mip
    // The limit of 3 is still set here, but a texture without mips ignores it.
    Texture2D noMips(4, 4);
    EXPECT_EQ(noMips.uploadWidth(), 4);
}

TEST_F(TextureTest, SpriteFromADownloadedTexture) {
    auto t = std::make_shared<Texture2D>();
    ASSERT_TRUE(t->LoadImage(Pattern()->EncodeToPNG()));
    auto s = Sprite::Create(t, Rect{0, 0, float(t->width), float(t->height)}, Vector2{0.5f, 0.5f}, 100.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sourceTexture, t);
    EXPECT_EQ(s->rect.width, 3.0f);
    EXPECT_EQ(s->pivot, (Vector2{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(s->worldSize().x, 0.03f);
    EXPECT_EQ(Sprite::Create(t, Rect{1, 0, 3, 2}, {}, 100), nullptr);  // leaves the texture
    // Zero pixels per unit would mean dividing by zero when the world size is computed.
    EXPECT_EQ(Sprite::Create(t, Rect{0, 0, 1, 1}, {}, 0), nullptr);
    EXPECT_EQ(Sprite::Create(nullptr, Rect{}, {}, 100), nullptr);
}

TEST_F(TextureTest, PngTextureAssetByAddress) {
    const auto root = dataDir() / "assets";
    std::filesystem::create_directories(root / "img");
    const auto png = Pattern()->EncodeToPNG();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the loader reads it.
    std::ofstream(root / "img" / "p.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::ofstream(root / "img" / "bad.png", std::ios::binary) << "not a png";
    std::ofstream(root / "manifest.json") << R"({"assets": {"img/p": {"file": "img/p.png", "type": "texture"},
                                                          "img/bad": {"file": "img/bad.png", "type": "texture"}}})";
    Assets::SetRoot(root.string());
    auto h = LoadAsset<Texture2D>("img/p");
    h.WaitForCompletion();
    ASSERT_NE(h.result(), nullptr);
    EXPECT_EQ(h.result()->width, 3);
    EXPECT_TRUE(h.result()->uploadPending());
    auto bad = LoadAsset<Texture2D>("img/bad");
    bad.WaitForCompletion();
    EXPECT_TRUE(bad.failed());
    EXPECT_TRUE(log.ContainsSubstring("bad.png"));
    h.Release();
    bad.Release();
}

}  // namespace
