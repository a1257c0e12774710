// The config image every simulated device kind keeps, through a library's C interface: factory
// images, writes kept as sent, factory default, image words that are the device's parameters (one
// store for both protocols), the second IMU model's schema-coded image and the test switch that
// makes a read-back differ.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/diag_host.h"
#include "sim/robot_side.h"

namespace diag_config_image_test {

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

// The factory parameters of a motor controller as its image shows them: full output both ways, 12 V
// compensation, velocity period 100 and window 64, unit sensor coefficients, a 0.04 deadband, every
// slot's peak output 1 and loop period 1 ms, trajectory interpolation on (word 78 says "off" as 0).
const std::vector<Word> kMotorControllerWords = {
    {0, 2},     {8, 1023},  {10, 0xFFFFFC01}, {12, 3072}, {13, 100}, {14, 64}, {18, 65536}, {19, 65536},
    {33, 41},   {41, 1023}, {50, 1023},       {59, 1023}, {68, 1023}, {42, 1},  {51, 1},     {60, 1},
    {69, 1},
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

// One parameter of a model and the image word that shows it: set through either protocol, it reads
// back through the other, and a factory default brings both back.
struct StoreCase {
    const char* name;
    DiagHost::InitFn init;
    uint32_t base;
    uint32_t param;
    uint32_t ordinal;
    uint32_t word;
    int32_t factoryValue;
    uint32_t factoryWord;
    int32_t setValue;      // sent as a config parameter
    uint32_t setWord;      // what the image then shows
    uint32_t writtenWord;  // written in an image
    int32_t writtenValue;  // what the parameter then reads
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

constexpr int32_t kGain02 = 838860;    // 0.2 x 2^22, as the host sends kP 0.2
constexpr int32_t kGain05 = 2097152;  // 0.5 x 2^22

const StoreCase kStoreCases[] = {
    {"MorvoQRKSlot0kP", &SIMULATION_Morvo_InitLibrary, 0x02040000, 310, 0, 34, 0, 0, kGain02, kGain02, kGain05, kGain05},
    {"PellanTVKSlot0kP", &SIMULATION_PellanTVK_InitLibrary, 0x01040000, 310, 0, 34, 0, 0, kGain02, kGain02, kGain05,
     kGain05},
    {"MorvoZDSlot0kP", &SIMULATION_MorvoZD_InitLibrary, 0x02040000, 310, 0, 34, 0, 0, kGain02, kGain02, kGain05, kGain05},
    {"MorvoQRKSlot3PeakOutput", &SIMULATION_Morvo_InitLibrary, 0x02040000, 317, 3, 68, 1023, 1023, 512, 512, 256, 256},
    {"MorvoQRKDeadband", &SIMULATION_Morvo_InitLibrary, 0x02040000, 303, 0, 33, 41, 41, 10, 10, 20, 20},
    {"MorvoZDStatorLimit", &SIMULATION_MorvoZD_InitLibrary, 0x02040000, 362, 1, 90, 0, 0, 40, 40, 60, 60},
    {"MorvoZDCustomParam1", &SIMULATION_MorvoZD_InitLibrary, 0x02040000, 380, 1, 99, 0, 0, -7, 0xFFFFFFF9, 0xFFFFFFF0,
     -16},
    // The word says "no interpolation", the parameter "interpolation".
    {"PellanTVKInterpolation", &SIMULATION_PellanTVK_InitLibrary, 0x01040000, 121, 0, 78, 1, 0, 0, 1, 0, 1},
    {"VortiskCustomParam0", &SIMULATION_Vortisk_InitLibrary, 0x05040000, 380, 0, 7, 0, 0, 1234, 1234, 99, 99},
};

class DiagConfigStore : public ::testing::TestWithParam<StoreCase> {
protected:
    static constexpr uint32_t kN = 3;

    DiagConfigStore() : host_(GetParam().init, GetParam().base) { host_.Create(kN); }

    uint32_t Id(uint32_t api) const { return GetParam().base | api | kN; }
    Bytes Image() {
        const std::optional<Bytes> reply = host_.Exchange(kN, {0xC3});
        EXPECT_TRUE(reply.has_value());
        return reply ? Bytes(reply->begin() + 1, reply->end()) : Bytes{};
    }
    uint32_t Word(const Bytes& image, uint32_t index) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t{image.at(4 * index + i)} << (8 * i);
        return value;
    }
    // The parameter's value as a get request is answered.
    int32_t Parameter() {
        host_.Take();
        host_.Send(Id(0x41800), ParamFrame(GetParam().param, GetParam().ordinal, 0, 0));
        const std::vector<Emitted> replies = host_.Take(Id(0x41840));
        EXPECT_EQ(replies.size(), 1u);
        if (replies.size() != 1) return -1;
        const Bytes& d = replies[0].data;
        return static_cast<int32_t>(uint32_t{d[2]} << 24 | uint32_t{d[3]} << 16 | uint32_t{d[4]} << 8 | d[5]);
    }

    DiagHost host_;
};

TEST_P(DiagConfigStore, ParameterAndImageWordAreOneValue) {
    const StoreCase& c = GetParam();
    EXPECT_EQ(Parameter(), c.factoryValue);
    EXPECT_EQ(Word(Image(), c.word), c.factoryWord);

    host_.Send(Id(0x41880), ParamFrame(c.param, c.ordinal, c.setValue, 0));
    const Bytes image = Image();
    EXPECT_EQ(Word(image, c.word), c.setWord) << "a parameter set shows in the image";

    Bytes written = image;
    for (int i = 0; i < 4; ++i) written[4 * c.word + i] = static_cast<uint8_t>(c.writtenWord >> (8 * i));
    Bytes request{0xC4};
    request.insert(request.end(), written.begin(), written.end());
    EXPECT_EQ(host_.Exchange(kN, request), (Bytes{0x04}));
    EXPECT_EQ(Parameter(), c.writtenValue) << "an image write sets the parameter";
    EXPECT_EQ(Image(), written);

    EXPECT_EQ(host_.Exchange(kN, {0xC5, 0x01}), (Bytes{0x05, 0x01}));
    EXPECT_EQ(Parameter(), c.factoryValue);
    EXPECT_EQ(Word(Image(), c.word), c.factoryWord);
}

INSTANTIATE_TEST_SUITE_P(Models, DiagConfigStore, ::testing::ValuesIn(kStoreCases),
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

TEST_F(DiagSecondImuModel, SchemaRecordsAreTheParameters) {
    const uint32_t paramSet = kImuBase | 0x42C80 | 3;
    const uint32_t paramRequest = kImuBase | 0x42C00 | 3;
    const uint32_t paramResponse = kImuBase | 0x42C40 | 3;
    host_.Send(paramSet, ParamFrame(831, 0, 0x01020304, 0));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, SecondModelImage({{9, {0x04, 0x03, 0x02, 0x01}}})));

    EXPECT_EQ(host_.Exchange(3, {0xC4, 0x00, 0x00, 0x00, 0x01, 0x40, 0x03, 0xF9, 0xFF, 0xFF, 0xFF}), (Bytes{0x04}));
    host_.Take();
    host_.Send(paramRequest, ParamFrame(832, 0, 0, 0));
    EXPECT_EQ(host_.Take(paramResponse), (std::vector<Emitted>{{paramResponse, ParamFrame(832, 0, -7, 0)}}));
}

TEST_F(DiagSecondImuModel, ReadBackSwitchChangesACustomParameter) {
    host_.Input(device_, "ConfigReadBackDiffers", 1);
    const Bytes zeros = SecondModelImage();
    host_.Exchange(3, With({0xC4}, zeros));
    EXPECT_EQ(host_.Exchange(3, {0xC3}), With({0x03}, SecondModelImage({{9, {0x01, 0x00, 0x00, 0x00}}})));
}

}  // namespace

}  // namespace diag_config_image_test
