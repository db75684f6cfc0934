// The pen tablet as the program sees it: the last packet of the pen (screen position, pressure,
// twist, altitude and azimuth as raw device values with their maxima), whether the pen is near
// the tablet, and the eraser end as a negative altitude. The window system's pen events are turned
// into packets by the user interface; this part keeps the device model and its arithmetic.
#pragma once

#include <cstdint>

namespace platform {

struct TTabletPacket {
    float X = 0, Y = 0, Z = 0;  // screen position (Z not filled)
    int32_t Pressure = 0, Twist = 0, Altitude = 0, Azimuth = 0;
    uint32_t Buttons = 0;
};

// One pen sample as the window system reports it.
struct STabletSample {
    double x = 0, y = 0;          // screen position, sub-pixel
    double pressure = 0;          // 0..1
    double xTilt = 0, yTilt = 0;  // degrees, -60..60
    double rotation = 0;          // degrees
    bool eraser = false;          // the pen's tail end is toward the tablet
    uint32_t buttons = 0;
};

// Raw ranges of the device model: pressure in 1/1024, angles in tenths of a degree.
inline constexpr int32_t kTabletMaxPressure = 1024;
inline constexpr int32_t kTabletMaxAltitude = 900;
inline constexpr int32_t kTabletMaxAzimuth = 3600;
inline constexpr int32_t kTabletMaxTwist = 3600;

class TTablet {
public:
    // enabled: the profile does not ask to ignore the tablet.
    explicit TTablet(bool enabled = true) : m_enabled(enabled) {}

    bool isEnable() const { return m_enabled; }
    bool isOpened() const { return m_enabled && m_opened; }
    bool Open();
    void Close() { m_opened = false; }
    void setEnabled(bool v) { m_enabled = v; }

    // The pen entered (true) or left the tablet's range.
    void setProximity(bool near) { m_recognition = near; }
    bool PenRecognition() const { return m_recognition; }

    // Takes one sample as the last packet; false when the tablet is not open.
    bool GetPacket(const STabletSample& s);
    const TTabletPacket& packet() const { return m_packet; }

    float Pressure() const { return float(m_packet.Pressure) / float(kTabletMaxPressure); }
    float Twist() const { return float(m_packet.Twist) / float(kTabletMaxTwist); }
    // Negative with the eraser end down.
    float Altitude() const { return float(m_packet.Altitude) / float(kTabletMaxAltitude); }
    float Azimuth() const { return float(m_packet.Azimuth) / float(kTabletMaxAzimuth); }

    // Discards queued samples (after the window moved); whether the tablet is open.
    bool flushPackets() const { return isOpened(); }

private:
    bool m_enabled;
    bool m_opened = false;
    bool m_recognition = false;
    TTabletPacket m_packet;
};

// The sample's raw values: pressure quantised to the device's steps, the tilt turned into the
// pen's altitude above the tablet (negated for the eraser end) and its azimuth clockwise from the
// top, the rotation into twist.
TTabletPacket TabletPacketOf(const STabletSample& s);

}  // namespace platform
