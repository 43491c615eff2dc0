// The beep patterns of the program, sounded through the speaker (silent in
// headless mode, but every tone is still recorded and takes its time).
#pragma once

// 0 falling, 1 rising, 3 a low tone, 4 a click, 5 the rising one five times;
// 2 and unknown kinds are silent.
void Beep(int kind);
