#include <gtest/gtest.h>

#include <string>

#include "zorv_aldrith/logger.h"

namespace {

struct ExpectedTexts {
    int code;
    const char* shortText;
    const char* longText;
};

// The texts as the system prints them, byte for byte.
const ExpectedTexts kExpected[] = {
    {0, "No Error",
     "No Error"},
    {-1, "Could not transmit CAN Frame",
     "Could not transmit CAN Frame, TxFailed"},
    {-2, "Incorrect argument passed into function/VI.",
     "Incorrect argument passed into function/VI.  Check the input parameter values against software documentation."},
    {-3, "CAN frame not received/too-stale.",
     "CAN frame is too stale or has not been received."},
    {-4, "TxTimeout",
     "TxTimeout"},
    {-5, "ArbID is incorrect",
     "ArbID is incorrect, UnexpectedArbId"},
    {6, "Buffer is full, cannot insert more data",
     "Buffer is full, cannot insert more data, BufferFull"},
    {-7, "Sensor Not Present",
     "Sensor is not present, cannot get information"},
    {-8, "Firmware Too Old.  Use Aldrith Tuner to field upgrade your ZORV CAN device firmware(QFW).  Then restart your robot application to clear this error.",
     "Firmware Too Old.  Use Aldrith Tuner to field upgrade your ZORV CAN device firmware(QFW).  Then restart your robot application to clear this error."},
    {-9, "Control Frame Period could not be changed.  Most likely it is not being transmitted.",
     "Control Frame Period could not be changed.  Most likely it is not being transmitted."},
    {-11, "Firmware is legacy non-FRC version.  Use Aldrith Tuner to field upgrade your ZORV CAN device firmware(QFW).  Firmware greater than 20.0 required.",
     "Firmware is legacy non-FRC version.  Use Aldrith Tuner to field upgrade your ZORV CAN device firmware(QFW).  Firmware greater than 20.0 required."},
    {-100, "User Error",
     "User Error"},
    {100, "User Warning",
     "User Warning"},
    {101, "Feature Not Supported",
     "Feature Not Supported"},
    {102, "Not Implemented, check latest installer.",
     "Feature Not Implemented.  Be sure to update to latest when available."},
    {103, "Firm Vers could not be retrieved. Use Aldrith Tuner to check ID and firmware(QFW) version. ",
     "Firm Vers could not be retrieved. Most likely the device ID is incorrect or the firmware(QFW) is too old."},
    {104, "This feature will be supported in a future update.",
     "This feature will be supported in a future update."},
    {105, "The control mode is not valid for this function.",
     "The motor controller's control mode is not valid for this function."},
    {106, "This control mode is not supported yet.  A future release will supported this soon.",
     "This control mode is not supported yet.  A future release will supported this soon."},
    {107, "Auxiliary (secondary) PID Loop in Morvo QRK/Pellan TVK firmware is not supported yet.  A future release will support this soon.",
     "Auxiliary (secondary) PID Loop in Morvo QRK/Pellan TVK firmware is not supported yet.  A future release will support this soon."},
    {108, "Remote sensors (for soft limit and closed loop) are not supported yet.  A future release will support this soon.",
     "Remote sensors (for soft limit and closed loop) are not supported yet.  A future release will support this soon."},
    {109, "Motor Controller must have >= 3.2 firmware for motion profile control mode.",
     "Motor Controller must have >= 3.2 firmware for motion profile control mode."},
    {110, "Motor Controller must have >= 3.4 firmware for advanced PID0/PID1 features.",
     "Motor Controller must have >= 3.4 firmware for advanced PID0/PID1 features."},
    {-200, "No new response to update signal",
     "No new response to update signal, SigNotUpdated"},
    {-500, "Wheel Radius is too small, cannot get distance traveled",
     "Wheel Radius is too small, must be at least 0.01. Try \"variableName.wheelRadius = yourWheelRadius\""},
    {-501, "Ticks per revolution is 0, cannot get heading",
     "Ticks per revolution is 0, must be greater than 0. Try \"variableName.ticksPerRev = yourTicksPerRev\""},
    {-502, "Distance between wheels is too small, cannot get heading",
     "Distance between wheels is too small, must be greater than 0.01. Try \"variableName.distanceBetweenWheels = yourDistanceBetweenWheels\""},
    {-504, "Use RemoteLimitSwitchSource instead of LimitSwitchSource.",
     "Remote Device ID cannot be set when using LimitSwitchSource.  Use RemoteLimitSwitchSource instead."},
    {-505, "Motor Controller Voltage Compensation should not be used with setVoltage().  This causes compensation to happen twice.  Disable Voltage Compensation by calling enableVoltageCompensation(false) in order to use setVoltage().",
     "Motor Controller Voltage Compensation should not be used with setVoltage().  This causes compensation to happen twice.  Disable Voltage Compensation by calling enableVoltageCompensation(false) in order to use setVoltage()."},
    {-506, "Lumetta animation slot is out of bounds. Check self-test snapshot to find maximum animation slot",
     "Lumetta animation slot is out of bounds. Check self-test snapshot to find maximum animation slot"},
    {-601, "Handle passed into function is incorrect",
     "Handle passed into function did not match handle in stored dictionary"},
    {-700, "Gantrel Quadrature requires firm vers 0.42",
     "Gantrel Quadrature features require firmware version 0.42"},
    {-701, "Motor Controller Remote/Arc features require firmware >=3.8",
     "Motor Controller Remote/Arc features require firmware version 3.8 or higher to use"},
    {-702, "Config factory default features require firmware >=3.10",
     "Config factory default features require firmware version 3.10 or higher to use"},
    {-703, "Config Motion S Curve Strength features require firmware >=4.16",
     "Config Motion S Curve Strength features require firmware version 4.16 or higher to use"},
    {-704, "Morvo ZD(Harrox 90) Firmware Too Old.  Use Aldrith Tuner to field upgrade your ZORV CAN device firmware(QFW) to >=20.3. Then restart your robot application to clear this error.",
     "Morvo ZD(Harrox 90) Firmware Too Old.  Use Aldrith Tuner to field upgrade your ZORV CAN device firmware(QFW) to >=20.3. Then restart your robot application to clear this error."},
    {-705, "Lumetta Firmware Too Old, cannot guarantee all LEDs will be set properly. Use Aldrith Tuner to field upgrade your ZORV CAN device firmware(QFW) to >=22.1.0.0. Then restart your robot application to clear this error.",
     "Lumetta Firmware Too Old, cannot guarantee all LEDs will be set properly. Use Aldrith Tuner to field upgrade your ZORV CAN device firmware(QFW) to >=22.1.0.0. Then restart your robot application to clear this error."},
    {-900, "Could not find music file specified, try specifying an absolute path.",
     "Could not find music file specified, try specifying an absolute path."},
    {-901, "Music file size is incorrect, could not parse correctly. Ensure you're using Tuner to generate file.",
     "Music file size is incorrect, could not parse correctly. Ensure you're using Tuner to generate file."},
    {-902, "Music file version is too new, update Aldrith to utilize this file",
     "Music file version is too new, update Aldrith to utilize this file"},
    {-903, "Music file is invalid. Ensure you're using Tuner to generate file.",
     "Music file is invalid. Ensure you're using Tuner to generate file."},
    {-904, "An invalid orchestra action occurred. Ensure a music file is loaded.",
     "An invalid orchestra action occurred. Ensure a music file is loaded."},
    {-905, "This music file version is too old. Regenerate file using Tuner.",
     "This music file version is too old. Regenerate file using Tuner."},
    {-906, "Music interrupted due to one of the instruments being commanded a different control mode. Press Play to resume music.",
     "Music interrupted due to one of the instruments being commanded a different control mode. Press Play to resume music."},
    {-907, "This device doesn't support MusicTone control mode. Only MorvoZD supports this.",
     "This device doesn't support MusicTone control mode. Only MorvoZD supports this."},
};

}  // namespace

TEST(ErrorTable, EveryListedCodeHasItsExactTexts) {
    for (const ExpectedTexts& row : kExpected) {
        std::string shortText, longText;
        c_Logger_Description(row.code, shortText, longText);
        EXPECT_EQ(shortText, row.shortText) << "code " << row.code;
        EXPECT_EQ(longText, row.longText) << "code " << row.code;
    }
}

TEST(ErrorTable, UnlistedCodesReadErrorCodeAndTheNumber) {
    for (int code : {1, 5, 10, -6, -10, -503, 2147483647}) {
        std::string shortText, longText;
        c_Logger_Description(code, shortText, longText);
        const std::string expected = "Error Code " + std::to_string(code);
        EXPECT_EQ(shortText, expected);
        EXPECT_EQ(longText, expected);
    }
}

TEST(ErrorTable, TextsKeepTheirDoubleAndTrailingBlanks) {
    std::string shortText, longText;
    c_Logger_Description(103, shortText, longText);
    EXPECT_EQ(shortText.back(), ' ');
    c_Logger_Description(-2, shortText, longText);
    EXPECT_NE(longText.find("VI.  Check"), std::string::npos);
    c_Logger_Description(-500, shortText, longText);
    EXPECT_NE(longText.find("\"variableName.wheelRadius = yourWheelRadius\""), std::string::npos);
}

TEST(ShortDescription, CutsToCapacityAndLeavesTinyBuffersAlone) {
    char buffer[16] = "untouched";
    EXPECT_EQ(c_Logger_GetShortDescription(-4, buffer, 1), buffer);
    EXPECT_STREQ(buffer, "untouched");
    c_Logger_GetShortDescription(-4, buffer, 0);
    EXPECT_STREQ(buffer, "untouched");
    c_Logger_GetShortDescription(-4, buffer, 4);
    EXPECT_STREQ(buffer, "TxT");
    c_Logger_GetShortDescription(-4, buffer, 2);
    EXPECT_STREQ(buffer, "T");
    c_Logger_GetShortDescription(-601, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Handle passed i");
}
