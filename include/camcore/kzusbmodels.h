// The camera models: the generic USB camera adapted to the Lynx, Kudu, Vole, Mink, Oryx, Ibex, Zebu and Tahr sensors.
#pragma once

#include "kzconfig.h"
#include "kzexport.h"
#include "kzimage.h"
#include "kzusbcamera.h"

// Each model class loads its model's default camera configuration in its
// constructor and replaces the virtual operations of CKZUSB0000 where its
// sensor is programmed differently; every other operation is the generic
// camera's, and so are the states (closed: the setters only store; open: they
// program the sensor and report one line each) and the threading rules. None
// adds a data member but the Tahr, which keeps its window state.
//
// Gain indices. The global gain and the channel gains of the configuration
// are indices into the model's GainTable (the Tahr codes a global gain index
// 0 to 79 instead, and sends its channel gains as they are). An open camera
// refuses an index outside its table or range: the result is -1, nothing is
// sent or stored, and the operation's line reports the failure (the
// transport's code for a bad argument) with -1 in place of a register value
// the index does not have. A closed camera stores any index, and the next
// InitCamera refuses it the same way.

// KZLynx, models 1 and 2: gain through its register table, exposure together
// with the TB range, a trigger wait of its own.
class KZ_CAMCORE_API CKZUSBLynx : public CKZUSB0000 {
public:
    explicit CKZUSBLynx(int nCameraID);

    // The generic sequence, then the gain, black offset, column offset,
    // exposure and clock once more; 0 in every case.
    KZResult InitCamera() override;
    // 1280 x 1024.
    tagKZSize GetMaxSize() override;
    KZResult ArmTriggerWait() override;
    // Sends (exposure, TB range, exposure).
    KZResult SetExposure(int nTBRange, int nExposure) override;
    KZResult SetGlobalGain(int nIndex) override;

    // Indexed by the gain index 0 to 15.
    static const tagGain GainTable[16];
};

// KZKudu, models 3 and 4: the generic camera with a frame-time setter. Its
// three non-virtual operations are for applications; nothing in the SDK calls
// them, and they leave the generic InitCamera and SetExposure in their slots.
class KZ_CAMCORE_API CKZUSBKudu : public CKZUSB0000 {
public:
    explicit CKZUSBKudu(int nCameraID);

    // Stores the frame time first, whatever the camera answers.
    bool SetFrameTime(int nFrameTime) override;

    using CKZUSB0000::InitCamera;
    using CKZUSB0000::SetExposure;
    // Programs a window that starts at (row, column) and takes the configured
    // height and width as its last row and column, as this sensor counts
    // them; stores nothing and does not test the open state.
    bool InitCamera(int nStartColumn, int nStartRow);
    // Sends the coarse gain code of the index as the global gain and as all
    // three channel gains; stores the index first.
    KZResult SetGain(int nIndex);
    // Sends nValue alone; stores the TB range and the exposure only when an
    // open camera accepted it.
    KZResult SetExposure(int nValue, int nTBRange, int nExposure);

    // Indexed by the gain index 0 to 11. The register value is the coarse
    // gain code (0, 1, 2 for x1, x2, x4); the gain field holds the fine gain
    // code 0 to 3 (x1.0, x1.2, x1.4, x2.0), not a factor.
    static const tagGain GainTable[12];
};

// KZVole, models 7 and 8: the generic camera with the generic defaults.
class KZ_CAMCORE_API CKZUSBVole : public CKZUSB0000 {
public:
    explicit CKZUSBVole(int nCameraID);
};

// KZMink, models 9 and 10: global or per-channel gains as sensor register
// writes, a shutter delay after the initialisation. The generic SetOrigin
// writes its start row as a register too.
class KZ_CAMCORE_API CKZUSBMink : public CKZUSB0000 {
public:
    explicit CKZUSBMink(int nCameraID);

    // The generic sequence, then the exposure (-1 when it is refused), the
    // gains the gain selection names and the shutter delay.
    KZResult InitCamera() override;
    // 1280 x 1024.
    tagKZSize GetMaxSize() override;
    // Four register writes, one per channel; the last one's result decides.
    KZResult SetRGGBGain(const int* pGains) override;
    // Stores the selection in every case; an open camera then programs the
    // gains it selects.
    KZResult SetGainSelection(tagKZGainSelection selection) override;
    KZResult SetGlobalGain(int nIndex) override;

    // Indexed by the gain index 0 to 47.
    static const tagGain GainTable[48];
};

// KZOryx, models 11 and 12: the Mink with a larger sensor and a global
// shutter.
class KZ_CAMCORE_API CKZUSBOryx : public CKZUSBMink {
public:
    explicit CKZUSBOryx(int nCameraID);

    // 2048 x 1536.
    tagKZSize GetMaxSize() override;
    // Stores the mode first and gives 0 in every case; a refusal shows only in
    // the line.
    KZResult SetShutterMode(int nMode) override;
};

// KZIbex, models 5 and 6: reads out its whole 1600 x 1200 sensor, subsamples
// on the sensor, has automatic modes and sends its channel gains as one red
// and one blue value.
class KZ_CAMCORE_API CKZUSBIbex : public CKZUSB0000 {
public:
    explicit CKZUSBIbex(int nCameraID);

    // Depth, subsample mode and the whole sensor as window; the snap size is
    // the configured window divided by the subsample factor.
    KZResult Format() override;
    // The automatic mode and both gains once more; 0.
    KZResult ModelBasedInit() override;
    // 1600 x 1200.
    tagKZSize GetMaxSize() override;
    KZResult SetSubSampleMode(int nFactor) override;
    // Sends the first index's register as red, 0 as green and the fourth's as
    // blue; the middle two are stored but never sent.
    KZResult SetRGGBGain(const int* pGains) override;
    KZResult SetGlobalGain(int nIndex) override;
    // The mode is taken as 0 to 7; a mode that AutoModeTable marks -1 gives
    // -2, open or closed, and stores nothing.
    KZResult SetAutoMode(int nMode) override;
    // Sends target - bracket and target + bracket.
    KZResult SetAECBrightnessTarget(int nTarget, int nBracket) override;

    // Indexed by the gain index 0 to 6.
    static const tagGain GainTable[7];
    // The sensor's code of each automatic mode 0 to 7, or -1 for a mode the
    // sensor does not have.
    static const signed char AutoModeTable[8];
};

// KZZebu, models 13 and 14: a 2210 x 3002 sensor read out in subsampling
// windows whose origin lies on multiples of 24, a gain register request, a
// gamma switch, and an exposure bounded by the window height.
//
// SetClock pauses the calling thread for 200 ms after every clock change, as
// the sensor's clock needs that long to settle.
class KZ_CAMCORE_API CKZUSBZebu : public CKZUSB0000 {
public:
    explicit CKZUSBZebu(int nCameraID);

    // The generic sequence, the exposure, black offset, column offset and
    // gamma, then the exposure bound; 0 in every case.
    KZResult InitCamera() override;
    // Normalises the window in m_CameraConfig (factor, origin, size), records
    // it in m_rcWindow and programs it in subsampled sensor coordinates.
    KZResult Format() override;
    // 2210 x 2976.
    tagKZSize GetMaxSize() override;
    // A factor other than 2, 3, 4 or 6 is taken as 1; sets windowMode at
    // once, whatever the camera answers.
    KZResult SetSubSampleMode(int nFactor) override;
    KZResult SetGlobalGain(int nIndex) override;
    KZResult SetGammaMode(int nMode) override;
    // The generic clock setter, then the 200 ms pause in every case.
    KZResult SetClock(int nIndex) override;
    // Keeps exposureValue within 1 and the window height + 31.
    void validate_exposure() override;

    // Indexed by the gain index 0 to 16.
    static const tagGain GainTable[17];
};

// KZTahr, models 15 and 16: a free window or one of three fixed zoom or
// subsample formats chosen by a code 10 to 13 in `subsample`, one-byte sensor
// registers for the automatic modes, the channel gains and the fast exposure
// thresholds, a thermometer-coded global gain, and an exposure limit that
// follows the format.
class KZ_CAMCORE_API CKZUSBTahr : public CKZUSB0000 {
public:
    explicit CKZUSBTahr(int nCameraID);

    // Its own sequence: the format, clock, automatic mode, gains, exposure
    // targets and thresholds, black level, then the exposure within the
    // format's limit. -1 when closed or when the format fails, else 0.
    KZResult InitCamera() override;
    // windowMode 2: the zoom of the code in `subsample`; 1: its subsample
    // format; any other: a plain window. A zoom is switched off first when
    // the window mode leaves 2 or differs from the state last programmed.
    KZResult Format() override;
    KZResult SetSubSampleMode(int nCode) override;
    // Writes the first value (red) and the fourth (blue) into the sensor's
    // colour-gain registers, as they are.
    KZResult SetRGGBGain(const int* pGains) override;
    // Sends the index 0 to 79 thermometer-coded.
    KZResult SetGlobalGain(int nIndex) override;
    // Writes the mode 0 to 7 and reads back the gains and the exposure whose
    // automatic control the mode hands back; the result reflects the write.
    KZResult SetAutoMode(int nMode) override;
    // Stores both thresholds first, whatever the camera answers.
    KZResult SetFastAECThreshold(const int* pThresholds) override;
    // Sends target - bracket and target + bracket.
    KZResult SetAECBrightnessTarget(int nTarget, int nBracket) override;
    KZResult SetZoomMode(tagKZPoint origin, int nCode) override;
    // m_nMaxExposure becomes the limit of the format code in `subsample`.
    void DeriveMaxExposureValue() override;
    // Reads the exposure back from the sensor; a failed read leaves
    // exposureValue as it was. Always 0.
    KZResult GetExposureValue() override;

    // 1 for the zoom codes 11, 12 and 13, else 0.
    static int IsZoomMode(int nCode);

    // The format last programmed: -1 undetermined (after construction and
    // InitCamera), 0 a plain window, 1 a subsample code, 2 a zoom code.
    int m_nWindowState;
};
