#pragma once

namespace services {

// Told what an ad view does. The application controller is the delegate of
// the ad walls and of the interstitial client.
class AdDelegate {
public:
    virtual ~AdDelegate() = default;
    virtual void adViewDidLoad() = 0;
    virtual void adViewTapped() = 0;
    virtual void adViewFailed() = 0;
    virtual void adViewClosed(int closeType) = 0;
};

// The delegate of the walls shown from now on; null for none. Not owned.
void setAdWallDelegate(AdDelegate* delegate);

// How a stand-in wall reports its closing: nobody saw it.
constexpr int kAdWallClosedUnseen = 0;
// The wall's forced time-out, in seconds.
constexpr double kAdWallTimeout = 5.0;

}  // namespace services

// The title menu's ads button: a new full-screen ad wall over the game.
// With no ad-wall application ID in the settings it is recorded as off and
// nothing more happens. Otherwise the stand-in wall is recorded (its number
// and time-out) and, having nothing to show and no network to fill it
// from, tells its delegate at once that it loaded and closed. Returns at
// once.
void static_AdWall_show();
