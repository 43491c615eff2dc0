// Test support for the services built on the dialog controls: the kit's desktop
// fixture (headless graphics, kit font, virtual clock, scripted root with a desktop)
// with the build's resource file opened for the numbered texts and the icons, and
// the busy windows a failed test left open closed before the desktop goes.
#pragma once

#include "tests/kit/KitDesktopFixture.h"

#include "services/Resources.h"
#include "services/WaitWindow.h"

#include <unistd.h>

#include <filesystem>
#include <string>

class ControlsTest : public KitDesktopTest {
protected:
    void SetUp() override
    {
        KitDesktopTest::SetUp();
        OpenBuiltResources();
    }

    void TearDown() override
    {
        // Busy windows a failed test left open go before the desktop that holds them.
        CloseProgress();
        CloseWaitNotice();
        KitDesktopTest::TearDown();
        CloseResources();
        std::error_code ignored;
        std::filesystem::remove(ResourceName + ".RES", ignored);
    }

    // The build's VEL52.RES as the stand-alone resource file of a name of this process
    // (tests run in parallel processes in the same directory).
    void OpenBuiltResources()
    {
        ResourceName = "controls-" + std::to_string(getpid());
        std::error_code error;
        std::filesystem::copy_file(VEL52_BINARY_DIR "/VEL52.RES", ResourceName + ".RES",
                                   std::filesystem::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << "VEL52.RES has not been built: " << error.message();
        ASSERT_TRUE(TryOpenResources(ResourceName));
    }

    std::string ResourceName;
};
