#include "platform/tablet.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
}  // namespace

bool TTablet::Open()
{
    if (!m_enabled) return false;
    m_opened = true;
    return true;
}

bool TTablet::GetPacket(const STabletSample& s)
{
    if (!isOpened()) return false;
    m_packet = TabletPacketOf(s);
    return true;
}

TTabletPacket TabletPacketOf(const STabletSample& s)
{
    TTabletPacket p;
    p.X = float(s.x);
    p.Y = float(s.y);
    p.Pressure = int32_t(std::lround(std::clamp(s.pressure, 0.0, 1.0) * kTabletMaxPressure));
    // The tilts are the pen's angles in the two planes; the pen leans by the angle whose tangent is
    // the length of their tangents' vector.
    const double tx = std::tan(std::clamp(s.xTilt, -89.0, 89.0) * kRad);
    const double ty = std::tan(std::clamp(s.yTilt, -89.0, 89.0) * kRad);
    const double lean = std::atan(std::sqrt(tx * tx + ty * ty)) / kRad;
    int32_t altitude = int32_t(std::lround((90.0 - lean) * 10.0));
    if (s.eraser) altitude = -altitude;
    p.Altitude = altitude;
    double az = (tx == 0.0 && ty == 0.0) ? 0.0 : std::atan2(tx, -ty) / kRad;
    if (az < 0) az += 360.0;
    p.Azimuth = int32_t(std::lround(az * 10.0)) % kTabletMaxAzimuth;
    double tw = std::fmod(s.rotation, 360.0);
    if (tw < 0) tw += 360.0;
    p.Twist = int32_t(std::lround(tw * 10.0)) % kTabletMaxTwist;
    p.Buttons = s.buttons;
    return p;
}

}  // namespace platform
