// The version of the programs, for --version and the package: the project's
// version number, with the git description when built from a git checkout
// ("3.50 (git 988a955-dirty)"). The text is written at build time.
#pragma once

const char* ProgramVersion();
const char* PackageVersion(); // the number alone: "3.50"
