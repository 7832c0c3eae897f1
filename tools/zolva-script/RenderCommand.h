#pragma once
// zolva-script render [...] --out FILE.png [run options]: argc/argv are the arguments after "render".
int RenderCommand(int argc, char** argv);
