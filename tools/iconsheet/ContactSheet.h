// The contact sheet of the toolbar icons: for each colour scheme the toolbar as the
// program shows it, then every icon at 1x inside its button bevel and at 3x, with
// its key, all on the colours that scheme gives the application and the buttons.
#pragma once

#include "platform/display/BitmapFont.h"
#include "platform/display/Framebuffer.h"
#include "tools/iconsheet/IconFile.h"

#include <optional>
#include <string_view>
#include <vector>

class ContactSheet {
public:
    // `font` may be absent: the pictures are then drawn without their labels.
    ContactSheet(const std::vector<IconFile>& icons, std::optional<BitmapFont> font);

    Framebuffer Render() const;

    // The toolbar's icon names in button order, as the application builds it.
    static const std::vector<std::string_view>& ToolbarOrder();

private:
    const IconFile* Find(std::string_view key) const;
    void DrawBand(Framebuffer& fb, int scheme, int top) const;
    void DrawButton(Framebuffer& fb, int scheme, const IconFile* icon, int x, int y) const;
    void DrawEnlarged(Framebuffer& fb, int scheme, const IconFile& icon, int x, int y) const;
    void DrawText(Framebuffer& fb, int x, int y, std::string_view text, uint8_t colour) const;

    const std::vector<IconFile>& icons_;
    std::optional<BitmapFont> font_;
};
