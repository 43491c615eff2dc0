// Start-up of the graphics layer: the emulated display adapter (VGA, or EGA and
// "none" through VEL52_ADAPTER), its modes with their BIOS video mode numbers, and
// the BGI mode switch that resizes the framebuffer and resets the drawing state.
#include "platform/TextCase.h"
#include "platform/display/Graphics.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

constexpr int GrNoInitGraph = -1;
constexpr int BiosTextMode = 0x03; // what the BIOS reports while graphics is off

// The adapter VEL52_ADAPTER names (any case, surrounding blanks ignored): unset,
// empty or "VGA" gives the VGA, "EGA" the EGA; "none", and any adapter we do not
// emulate, gives no graphics at all.
int DetectAdapter()
{
    const char* value = std::getenv("VEL52_ADAPTER");
    std::string name = value ? value : "";
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    name.erase(name.begin(), std::find_if_not(name.begin(), name.end(), blank));
    name.erase(std::find_if_not(name.rbegin(), name.rend(), blank).base(), name.end());
    name = UpperCase(name);
    if (name.empty() || name == "VGA")
        return Bgi::Vga;
    if (name == "EGA")
        return Bgi::Ega;
    return Bgi::Detect; // not detected
}

int DefaultMode(int driver)
{
    return driver == Bgi::Vga ? 2 : 1;
}

} // namespace

const std::vector<GraphicsMode>& Graphics::AdapterModes(int driver)
{
    static const std::vector<GraphicsMode> vga = {{640, 200, 0x0E}, {640, 350, 0x10}, {640, 480, 0x12}};
    static const std::vector<GraphicsMode> ega = {{640, 200, 0x0E}, {640, 350, 0x10}};
    static const std::vector<GraphicsMode> none;
    if (driver == Bgi::Vga)
        return vga;
    if (driver == Bgi::Ega)
        return ega;
    return none;
}

// As the BGI start with automatic detection followed by a mode switch: a mode the
// adapter does not have leaves the adapter's default mode running; InitGraph still
// succeeds and GraphResult reports GrInvalidMode.
int Graphics::InitGraph(int mode)
{
    active_ = false;
    result_ = Bgi::GrOk;
    const int driver = DetectAdapter();
    if (driver == Bgi::Detect) {
        result_ = Bgi::GrNotDetected;
        return result_;
    }
    driver_ = driver;
    const int modeCount = static_cast<int>(AdapterModes(driver_).size());
    const bool modeValid = mode >= 0 && mode < modeCount;
    active_ = true;
    SetGraphMode(mode == -1 || !modeValid ? DefaultMode(driver_) : mode);
    if (result_ != Bgi::GrOk) {
        active_ = false;
        return result_;
    }
    if (mode != -1 && !modeValid)
        result_ = Bgi::GrInvalidMode;
    return Bgi::GrOk;
}

void Graphics::CloseGraph()
{
    active_ = false;
}

int Graphics::GraphResult()
{
    const int result = result_;
    result_ = Bgi::GrOk;
    return result;
}

int Graphics::GetMaxMode() const
{
    return static_cast<int>(AdapterModes(driver_).size()) - 1;
}

// Switches mode: the framebuffer takes the mode's size (cleared to black), the drawing
// state goes back to the BGI defaults (installed fonts stay), and the display layer
// hears of the new size through the mode hook.
void Graphics::SetGraphMode(int mode)
{
    if (!active_) {
        result_ = GrNoInitGraph;
        return;
    }
    const auto& modes = AdapterModes(driver_);
    if (mode < 0 || mode >= static_cast<int>(modes.size())) {
        result_ = Bgi::GrInvalidMode;
        return;
    }
    mode_ = mode;
    fb_.Resize(modes[mode].Width, modes[mode].Height);
    fb_.Palette = Framebuffer::DefaultPalette();
    colour_ = 15;
    background_ = 0;
    lineStyle_ = Bgi::SolidLn;
    linePattern_ = 0xFFFF;
    lineThickness_ = Bgi::NormWidth;
    fillPattern_ = Bgi::SolidFill;
    fillColour_ = 15;
    writeMode_ = Bgi::CopyPut;
    cpX_ = 0;
    cpY_ = 0;
    textFont_ = Bgi::DefaultFont;
    charSize_ = 1;
    scaleX_ = 1;
    scaleY_ = 1;
    result_ = Bgi::GrOk;
    if (modeHook_ && !modeHook_(fb_.Width, fb_.Height))
        result_ = Bgi::GrNotDetected;
}

uint8_t Graphics::BiosVideoMode() const
{
    const auto& modes = AdapterModes(driver_);
    if (!active_ || mode_ < 0 || mode_ >= static_cast<int>(modes.size()))
        return BiosTextMode;
    return modes[mode_].BiosVideoMode;
}
