#pragma once
// The program's icon by theme name: our own "zolva" once it is installed, a stock one before.
namespace Zolva::Ui {

const char* ProgramIconName();

} // namespace Zolva::Ui
