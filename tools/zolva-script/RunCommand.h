#pragma once
// zolva-script run [options] [SCRIPT_DIR]: argc/argv are the arguments after "run".
int RunCommand(int argc, char** argv);
