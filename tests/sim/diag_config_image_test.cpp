// The config image every simulated device kind keeps, through a library's C interface: factory
// images, writes kept as sent, factory default, the encoder's image over its parameters, the second
// IMU model's schema-coded image and the test switch that makes a read-back differ.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/diag_host.h"
#include "sim/robot_side.h"

namespace {

using zorv::aldrith::testing_support::Bytes;
using zorv::aldrith::testing_support::DiagHost;
using zorv::aldrith::testing_support::Emitted;
using zorv::aldrith::testing_support::ParamFrame;

struct Word {
    uint32_t index;
    uint32_t value;
};

struct Kind {
    const char* name;
    DiagHost::InitFn init;
    uint32_t base;
    size_t size;
    std::vector<Word> words;  // format word first
    size_t diffOffset;        // the byte the read-back switch changes
    uint32_t paramSetApi;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const std::vector<Word> kMotorControllerWords = {
    {0, 2},     {8, 1023},  {10, 0xFFFFFC01}, {12, 3072}, {13, 100},  {14, 64},  {18, 65536}, {19, 65536},
    {41, 1023}, {50, 1023}, {59, 1023},       {68, 1023}, {42, 1},    {51, 1},   {60, 1},     {69, 1},
};

const Kind kKinds[] = {
    {"MorvoQRK", &SIMULATION_Morvo_InitLibrary, 0x02040000, 356, kMotorControllerWords, 32, 0x41880},
    {"PellanTVK", &SIMULATION_PellanTVK_InitLibrary, 0x01040000, 356, kMotorControllerWords, 32, 0x41880},
    {"MorvoZD", &SIMULATION_MorvoZD_InitLibrary, 0x02040000, 412, kMotorControllerWords, 32, 0x41880},
    {"Vortisk", &SIMULATION_Vortisk_InitLibrary, 0x05040000, 52,
     {{0, 1}, {9, 0x72676564}, {10, 0x00736565}, {11, 11796480}, {12, 1}}, 28, 0x41880},
    {"TirrelIMU", &SIMULATION_TirrelIMU_InitLibrary, 0x15040000, 128, {{0, 1}}, 124, 0x42C80},
};

Bytes ImageOf(const Kind& kind) {
    Bytes image(kind.size, 0);
    for (const Word& w : kind.words) {
        for (int i = 0; i < 4; ++i) image[w.index * 4 + i] = static_cast<uint8_t>(w.value >> (8 * i));
    }
    return image;
}

Bytes With(std::initializer_list<uint8_t> head, const Bytes& body) {
    Bytes message(head);
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

class DiagConfigImage : public ::testing::TestWithParam<Kind> {
protected:
    DiagConfigImage() : host_(GetParam().init, GetParam().base) { device_ = host_.Create(3); }
    DiagHost host_;
    uint64_t device_ = 0;
};

TEST_P(DiagConfigImage, FactoryImageWriteAndFactoryDefault) {
    const Bytes factory = ImageOf(GetParam());
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, factory));
    EXPECT_EQ(host_.Exchange(3, {0xC5, 0x02}), With({0x05, 0x02}, factory));

    Bytes written = factory;
    written[4 * 7] = 0x11;  // a field word the host's groups read (custom or otherwise)
    written.push_back(0x99);  // kept as sent, length included
    EXPECT_EQ(host_.Exchange(3, With({0xC4}, written)), (Bytes{0x04}));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, written));

    EXPECT_EQ(host_.Exchange(3, {0xC5, 0x01}), (Bytes{0x05, 0x01}));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, factory));
}

TEST_P(DiagConfigImage, ParameterFactoryDefaultAlsoRestoresTheImage) {
    const Bytes factory = ImageOf(GetParam());
    const uint32_t paramSet = GetParam().base | GetParam().paramSetApi | 3;
    host_.Exchange(3, {0xC4, 1, 0, 0, 0});
    host_.Send(paramSet, ParamFrame(500, 0, 0xA5A4, 0));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), (Bytes{0x03, 1, 0, 0, 0})) << "only the factory key acts";
    host_.Send(paramSet, ParamFrame(500, 0, 0xA5A5, 0));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, factory));
}

TEST_P(DiagConfigImage, ReadBackDiffersOnceAfterTheNextWrite) {
    const Bytes factory = ImageOf(GetParam());
    host_.Input(device_, "ConfigReadBackDiffers", 1);
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, factory)) << "no write yet";
    EXPECT_EQ(host_.Exchange(3, With({0xC4}, factory)), (Bytes{0x04}));
    Bytes differing = factory;
    differing[GetParam().diffOffset] ^= 0x01;
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, differing));
    EXPECT_EQ(host_.Value(device_, "ConfigReadBackDiffers"), 0);
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, factory)) << "once only";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DiagConfigImage, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

constexpr uint32_t kVortiskBase = 0x05040000;

TEST(DiagVortiskImage, ImageWordsAreTheParameters) {
    DiagHost host(&SIMULATION_Vortisk_InitLibrary, kVortiskBase);
    host.Create(3);
    const uint32_t paramSet = kVortiskBase | 0x41880 | 3;
    const uint32_t unitFrame = kVortiskBase | 0x42480 | 3;
    // A unit, coefficient and time base set as the C function sets them, and the magnet offset.
    host.Send(paramSet, ParamFrame(442, 0, 0x00746F72, 0));  // "rot"
    host.Send(paramSet, ParamFrame(442, 1, 0, 0));
    host.Send(paramSet, ParamFrame(339, 0, 1 << 27, 0));
    host.Send(paramSet, ParamFrame(443, 0, 2, 0));
    host.Send(paramSet, ParamFrame(702, 0, -114, 0));
    Bytes image = *host.Exchange(3, {0xC3});
    ASSERT_EQ(image.size(), 53u);
    image.erase(image.begin());
    const auto word = [&image](size_t i) {
        return uint32_t{image[4 * i]} | uint32_t{image[4 * i + 1]} << 8 | uint32_t{image[4 * i + 2]} << 16 |
               uint32_t{image[4 * i + 3]} << 24;
    };
    EXPECT_EQ(word(4), static_cast<uint32_t>(-114));
    EXPECT_EQ(word(9), 0x00746F72u);
    EXPECT_EQ(word(10), 0u);
    EXPECT_EQ(word(11), 1u << 27);
    EXPECT_EQ(word(12), 2u);

    // A written image changes the parameters and so the unit frame.
    Bytes written = image;
    const Bytes grad = {'g', 'r', 'a', 'd', 0, 0, 0, 0};
    std::copy(grad.begin(), grad.end(), written.begin() + 36);
    written[4 * 3] = 1;  // direction
    Bytes request{0xC4};
    request.insert(request.end(), written.begin(), written.end());
    EXPECT_EQ(host.Exchange(3, request), (Bytes{0x04}));
    host.Run(100);
    const auto frames = host.Take(unitFrame);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().data, grad);
    host.Send(kVortiskBase | 0x41800 | 3, ParamFrame(701, 0, 0, 0));
    EXPECT_EQ(host.Take(kVortiskBase | 0x41840 | 3),
              (std::vector<Emitted>{{kVortiskBase | 0x41840 | 3, ParamFrame(701, 0, 1, 0)}}));

    // A factory default brings both back.
    host.Exchange(3, {0xC5, 0x01});
    host.Run(100);
    EXPECT_EQ(host.Take(unitFrame).back().data, (Bytes{'d', 'e', 'g', 'r', 'e', 'e', 's', 0}));
}

constexpr uint32_t kImuBase = 0x15040000;

// The second model's image with every value 0, or with the given (record index, value bytes).
Bytes SecondModelImage(const std::vector<std::pair<size_t, Bytes>>& values = {}) {
    const uint16_t numbers[] = {800, 818, 820, 824, 825, 826, 828, 829, 830, 831, 832};
    Bytes image{0x00, 0x00, 0x00, 0x01};
    for (const uint16_t number : numbers) {
        image.insert(image.end(), {static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8), 0, 0, 0, 0});
    }
    for (const auto& [index, bytes] : values) std::copy(bytes.begin(), bytes.end(), image.begin() + 4 + 6 * index + 2);
    return image;
}

class DiagSecondImuModel : public ::testing::Test {
protected:
    DiagSecondImuModel() : host_(&SIMULATION_TirrelIMU_InitLibrary, kImuBase) {
        device_ = host_.Create(3);
        host_.Input(device_, "Tirrel2", 1);
    }
    DiagHost host_;
    uint64_t device_ = 0;
};

TEST_F(DiagSecondImuModel, IdentityAndQuerySayTheSecondModel) {
    const Bytes info = *host_.Exchange(3, {0xB0});
    EXPECT_EQ(std::string(info.begin() + 33, info.begin() + 41), "tirrel 2");
    EXPECT_EQ(info[41], 0);
    EXPECT_EQ(info[19], 13);
    EXPECT_EQ(host_.Exchange(3, {0xBB}), (Bytes{0xFB, 0x01, 0xC3}));
    host_.Input(device_, "Tirrel2", 0);
    EXPECT_EQ(host_.Exchange(3, {0xB0})->at(33), 0);
    EXPECT_EQ(host_.Exchange(3, {0xBB}), (Bytes{0xFB, 0x01, 0x43}));
    EXPECT_NE(host_.Api().SetPhysicsInput(device_, "Tirrel2", 2), 0);
}

TEST_F(DiagSecondImuModel, SchemaImageReadWriteAndFactoryDefault) {
    Bytes expected = SecondModelImage();
    ASSERT_EQ(expected.size(), 70u);
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, expected));
    EXPECT_EQ(host_.Exchange(3, {0xC5, 0x02}), With({0x05, 0x02}, expected));

    // "Yaw Pose" 1.0 and "Enable Compass" true; an unknown number and a cut record are ignored.
    const Bytes write = {0xC4, 0x00, 0x00, 0x00, 0x01, 0x38, 0x03, 0x00, 0x00, 0x80, 0x3F, 0xE7, 0x03, 9, 9,
                         9,    9,    0x20, 0x03, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x03, 0x05};
    EXPECT_EQ(host_.Exchange(3, write), (Bytes{0x04}));
    expected = SecondModelImage({{3, {0x00, 0x00, 0x80, 0x3F}}, {0, {0x01, 0x00, 0x00, 0x00}}});
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, expected));
    // A second write keeps what it does not name.
    EXPECT_EQ(host_.Exchange(3, {0xC4, 0x00, 0x00, 0x00, 0x01, 0x40, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}), (Bytes{0x04}));
    expected = SecondModelImage({{3, {0x00, 0x00, 0x80, 0x3F}}, {0, {0x01, 0x00, 0x00, 0x00}}, {10, {0xFF, 0xFF, 0xFF, 0xFF}}});
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, expected));
    // Without the header: no answer, nothing changes (the group path's format word 1 is not it).
    EXPECT_EQ(host_.Exchange(3, {0xC4, 0x01, 0x00, 0x00, 0x00, 0x38, 0x03, 0, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, expected));

    EXPECT_EQ(host_.Exchange(3, {0xC5, 0x01}), (Bytes{0x05, 0x01}));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, SecondModelImage()));
}

TEST_F(DiagSecondImuModel, ReadBackSwitchChangesACustomParameter) {
    host_.Input(device_, "ConfigReadBackDiffers", 1);
    const Bytes zeros = SecondModelImage();
    host_.Exchange(3, With({0xC4}, zeros));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, SecondModelImage({{9, {0x01, 0x00, 0x00, 0x00}}})));
}

}  // namespace
