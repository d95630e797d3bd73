// Tests of the generic USB camera's vendor requests and firmware transfers against the simulated transport.
#include "kzusbcamera.h"

#include "temp_path.h"
#include "usb_camera_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kztest::kUsbCameraIndex;
using kztest::usb_call_args;
using kztest::usb_call_names;
using kztest::usb_calls;
using kztest::usb_device_state;
using kztest::UsbCameraTest;
using testing::ElementsAre;

tagKZU_VendorRequest vendor_request(int request, int value, int index, int direction, int length) {
    tagKZU_VendorRequest r{};
    r.request = request;
    r.value = value;
    r.index = index;
    r.direction = direction;
    r.length = length;
    return r;
}

// ---- Initial vendor requests ----

TEST_F(UsbCameraTest, InitVendorRequestsAreSentInOrderWhateverTheyGive) {
    open_camera();
    tagKZU_VendorRequest requests[4] = {
        vendor_request(0x94, 7, 33, KZUSB_HOST_TO_DEVICE, 0),
        vendor_request(0x9C, 8, 16, KZUSB_HOST_TO_DEVICE, 0),
        vendor_request(0xE7, 0, 0, KZUSB_DEVICE_TO_HOST, 16),
        vendor_request(0x94, 9, 44, KZUSB_HOST_TO_DEVICE, 0),
    };
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_TransferControlData", KZUSB_FAILURE, 1), 0);
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_TransferControlData", KZUSB_TIME_OUT, 1), 0);

    EXPECT_TRUE(m_camera.SendInitVendorRequest(requests, 3)) << "only the first three";

    const std::vector<tagKZSimCall> calls = usb_calls("KZ_TransferControlData");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_THAT(usb_call_args(calls[0]), ElementsAre(0x94, 7, 33, 0, 0));
    EXPECT_THAT(usb_call_args(calls[1]), ElementsAre(0x9C, 8, 16, 0, 0));
    EXPECT_THAT(usb_call_args(calls[2]), ElementsAre(0xE7, 0, 0, 1, 16));

    tagKZSimCamera sim = kztest::usb_test_camera();
    EXPECT_EQ(std::memcmp(requests[2].data, sim.serial, 16), 0) << "a device-to-host request receives into its record";
    EXPECT_EQ(usb_device_state().register94[9], 0) << "the fourth was not sent";

    const auto messages = m_sink.messages();
    ASSERT_EQ(messages.size(), 3u);
    const char* texts[3] = {"VR: 148,7,33,0,0", "VR: 156,8,16,0,0", "VR: 231,0,0,1,16"};
    const int codes[3] = {KZUSB_FAILURE, KZUSB_TIME_OUT, KZUSB_SUCCESS};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(messages[i].cameraId, kUsbCameraIndex) << "through OnCameraMessage";
        EXPECT_EQ(messages[i].text, texts[i]);
        EXPECT_EQ(messages[i].result, codes[i]);
    }
}

TEST_F(UsbCameraTest, NoInitVendorRequestSendsNothing) {
    open_camera();
    tagKZU_VendorRequest request = vendor_request(0x94, 1, 2, 0, 0);
    EXPECT_TRUE(m_camera.SendInitVendorRequest(&request, 0));
    EXPECT_TRUE(m_camera.SendInitVendorRequest(&request, -3));
    EXPECT_TRUE(m_camera.SendInitVendorRequest(nullptr, 2));
    EXPECT_EQ(KZSim_CallCount(), 0);
    EXPECT_TRUE(lines().empty());
}

TEST_F(UsbCameraTest, AnInitVendorRequestLongerThanItsDataIsNotSent) {
    open_camera();
    tagKZU_VendorRequest requests[3] = {
        vendor_request(0x40, 1, 2, KZUSB_DEVICE_TO_HOST, 65),
        vendor_request(0x41, 1, 2, KZUSB_HOST_TO_DEVICE, 64),
        vendor_request(0x42, 3, 4, KZUSB_HOST_TO_DEVICE, 1000),
    };
    EXPECT_TRUE(m_camera.SendInitVendorRequest(requests, 3));
    const std::vector<tagKZSimCall> calls = usb_calls("KZ_TransferControlData");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(usb_call_args(calls[0]), ElementsAre(0x41, 1, 2, 0, 64));
    EXPECT_THAT(lines(), ElementsAre("VR: 64,1,2,1,65", "VR: 65,1,2,0,64", "VR: 66,3,4,0,1000"));
    const auto messages = m_sink.messages();
    EXPECT_EQ(messages[0].result, KZUSB_FAILURE);
    EXPECT_EQ(messages[1].result, KZUSB_SUCCESS);
    EXPECT_EQ(messages[2].result, KZUSB_FAILURE);
}

TEST_F(UsbCameraTest, InitVendorRequestsGoOutOnAClosedCameraToo) {
    tagKZU_VendorRequest request = vendor_request(0x94, 1, 2, 0, 0);
    EXPECT_TRUE(m_camera.SendInitVendorRequest(&request, 1));
    EXPECT_EQ(usb_calls("KZ_TransferControlData").size(), 1u);
    EXPECT_TRUE(usb_calls("KZ_OpenCamera").empty());
    const auto messages = m_sink.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].result, KZUSB_FAILURE) << "the transport refuses a closed camera";
}

// ---- Control transfers and firmware, which open a closed camera first ----

TEST_F(UsbCameraTest, TransferControlDataOpensAClosedCameraFirst) {
    BYTE serial[16] = {};
    EXPECT_EQ(m_camera.TransferControlData(0xE7, 0, 0, KZUSB_DEVICE_TO_HOST, 16, serial), KZ_SUCCESS);
    EXPECT_TRUE(m_camera.m_bOpen);
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_OpenCamera", "KZ_TransferControlData"));
    tagKZSimCamera sim = kztest::usb_test_camera();
    EXPECT_EQ(std::memcmp(serial, sim.serial, sizeof serial), 0);
    EXPECT_THAT(lines(), ElementsAre("Camera Open")) << "the transfer itself reports nothing";

    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_TransferControlData", KZUSB_NOT_SUPPORTED, 1), 0);
    EXPECT_EQ(m_camera.TransferControlData(0x94, 1, 2, KZUSB_HOST_TO_DEVICE, 0, nullptr), KZ_FAILURE);
}

TEST_F(UsbCameraTest, OperationsThatOpenFirstFailWhenTheCameraWillNotOpen) {
    BYTE data[4] = {};
    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_OpenCamera", KZUSB_FAILURE, 3), 0);
    EXPECT_EQ(m_camera.TransferControlData(0xE7, 0, 0, KZUSB_DEVICE_TO_HOST, 4, data), KZ_FAILURE);
    EXPECT_EQ(m_camera.UploadFirmware("/dev/null"), KZ_FAILURE);
    EXPECT_EQ(m_camera.CommitFirmware(0), KZ_FAILURE);
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_OpenCamera", "KZ_OpenCamera", "KZ_OpenCamera"));
    EXPECT_FALSE(m_camera.m_bOpen);
}

TEST_F(UsbCameraTest, UploadFirmwareSendsTheFile) {
    const std::string path = kztest::process_temp_path("usb_camera_firmware.hex");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(":00000001FF\n", file);
    std::fclose(file);

    EXPECT_EQ(m_camera.UploadFirmware(path.c_str()), KZ_SUCCESS);
    const std::vector<tagKZSimCall> uploads = usb_calls("KZ_TransferFirmware");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].text, path);
    EXPECT_THAT(usb_call_args(uploads[0]), ElementsAre(0)) << "the reserved argument";
    EXPECT_EQ(usb_device_state().firmwareUploads, 1);

    ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_TransferFirmware", KZUSB_FAILURE, 1), 0);
    EXPECT_EQ(m_camera.UploadFirmware(path.c_str()), KZ_FAILURE);
    std::remove(path.c_str());
}

struct CommitCase {
    const char* name;
    char reply[4];
    int code;
    KZResult result;
};
const CommitCase kCommitCases[] = {
    {"Done", {'D', 'O', 'N', 'E'}, KZUSB_SUCCESS, KZ_SUCCESS},
    {"LowerCase", {'d', 'o', 'n', 'e'}, KZUSB_SUCCESS, KZ_FAILURE},
    {"LastByte", {'D', 'O', 'N', 'X'}, KZUSB_SUCCESS, KZ_FAILURE},
    {"FirstByte", {'X', 'O', 'N', 'E'}, KZUSB_SUCCESS, KZ_FAILURE},
    {"Empty", {0, 0, 0, 0}, KZUSB_SUCCESS, KZ_FAILURE},
    {"DoneButRefused", {'D', 'O', 'N', 'E'}, KZUSB_FAILURE, KZ_FAILURE},
    {"DoneButTimedOut", {'D', 'O', 'N', 'E'}, KZUSB_TIME_OUT, KZ_FAILURE},
};

class Commit : public UsbCameraTest, public testing::WithParamInterface<CommitCase> {};

TEST_P(Commit, SucceedsOnlyForDoneWithSuccess) {
    const CommitCase& c = GetParam();
    tagKZSimCamera sim = kztest::usb_test_camera();
    std::memcpy(sim.commitReply, c.reply, sizeof sim.commitReply);
    ASSERT_EQ(KZSim_Plug(kUsbCameraIndex, &sim), 0);
    open_camera();
    if (c.code != KZUSB_SUCCESS) {
        ASSERT_EQ(KZSim_InjectResult(kUsbCameraIndex, "KZ_TransferControlData", c.code, 1), 0);
    }
    EXPECT_EQ(m_camera.CommitFirmware(6), c.result);
    const std::vector<tagKZSimCall> calls = usb_calls("KZ_TransferControlData");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(usb_call_args(calls[0]), ElementsAre(0xE4, 0, 6, KZUSB_DEVICE_TO_HOST, 4));
    EXPECT_TRUE(lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, Commit, testing::ValuesIn(kCommitCases),
                         [](const testing::TestParamInfo<CommitCase>& row) { return row.param.name; });

TEST_F(UsbCameraTest, CommitFirmwareOpensAClosedCamera) {
    EXPECT_EQ(m_camera.CommitFirmware(2), KZ_SUCCESS);
    EXPECT_THAT(usb_call_names(), ElementsAre("KZ_OpenCamera", "KZ_TransferControlData"));
    const tagKZSimDeviceState state = usb_device_state();
    EXPECT_EQ(state.commits, 1);
    EXPECT_EQ(state.commitIndex, 2);
}

}  // namespace
