/*
 * ZolvaLoader.h - the interface between the micro-client and a game's loader plug-in
 * ("zolva3d.lod": a DLL on Windows, a shared object on Linux).
 *
 * A plug-in exports the functions below by these exact names with C linkage and the C calling
 * convention. All text is UTF-16: wchar_t on Windows, char16_t elsewhere (wchar_t is 32 bits
 * there). The game window is the native handle: an HWND on Windows, the X11 window id (a
 * Window, cast to a pointer-sized value) on Linux. Messages carry their Win32 numbers on every
 * platform, so one plug-in source handles input the same way everywhere.
 *
 * Calling order, all on the host's main thread:
 *   _ZolvaCreate once after loading (non-zero: created; zero: the host unloads the plug-in),
 *   _ZolvaSetup once per parameter in the page's order,
 *   then every idle pass _ZolvaUpdate and, when it returned non-zero, _ZolvaRender;
 *   _ZolvaMessage for window messages the host does not handle, once the first frame is drawn;
 *   _ZolvaDelete once before the module is released.
 * _ZolvaProgress is optional and never called.
 */
#ifndef ZOLVA_LOADER_H
#define ZOLVA_LOADER_H

#include <stdint.h>

#ifdef _WIN32
typedef wchar_t ZolvaChar;
#define ZOLVA_LOADER_EXPORT __declspec(dllexport)
#define ZOLVA_LOADER_CALL __cdecl
#else
#ifdef __cplusplus
typedef char16_t ZolvaChar;
#else
#include <uchar.h>
typedef char16_t ZolvaChar;
#endif
#define ZOLVA_LOADER_EXPORT __attribute__((visibility("default")))
#define ZOLVA_LOADER_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* HWND on Windows; the X11 window id as a pointer-sized value on Linux. */
typedef void* ZolvaWindow;
/* The first and second message parameters (WPARAM and LPARAM on Windows). */
typedef uintptr_t ZolvaFirstParam;
typedef intptr_t ZolvaSecondParam;

/* Messages a plug-in receives or sends; the numbers are Win32's on every platform. */
enum {
  ZOLVA_WM_ACTIVATE = 0x0006, /* first: 1 the game got the focus, 0 it lost it */
  ZOLVA_WM_SETFOCUS = 0x0007,
  ZOLVA_WM_KILLFOCUS = 0x0008,
  ZOLVA_WM_KEYDOWN = 0x0100, /* first: Win32 virtual-key code */
  ZOLVA_WM_KEYUP = 0x0101,
  ZOLVA_WM_CHAR = 0x0102, /* first: UTF-16 code unit */
  ZOLVA_WM_MOUSEMOVE = 0x0200, /* second: x in the low 16 bits, y in the next 16 */
  ZOLVA_WM_LBUTTONDOWN = 0x0201,
  ZOLVA_WM_LBUTTONUP = 0x0202,
  ZOLVA_WM_LBUTTONDBLCLK = 0x0203,
  ZOLVA_WM_RBUTTONDOWN = 0x0204,
  ZOLVA_WM_RBUTTONUP = 0x0205,
  ZOLVA_WM_MOUSEWHEEL = 0x020A, /* first: wheel delta (signed) in the high 16 bits */
  ZOLVA_WM_INVOKE = 1086, /* "_WM_INVOKE": first a command name (const ZolvaChar*) */
  ZOLVA_MSG_GAMEREFRESH = 1091 /* "MSG_GAMEREFRESH": first 1, second 0; redraw everything */
};

/* The create arguments are the window, three empty texts and 1. */
typedef int(ZOLVA_LOADER_CALL* ZolvaCreateFunc)(ZolvaWindow window, const ZolvaChar* first, const ZolvaChar* second,
                                                const ZolvaChar* third, int flags);
typedef int(ZOLVA_LOADER_CALL* ZolvaSetupFunc)(const ZolvaChar* name, const ZolvaChar* value);
typedef int(ZOLVA_LOADER_CALL* ZolvaUpdateFunc)(ZolvaWindow window, unsigned int elapsedMs);
typedef int(ZOLVA_LOADER_CALL* ZolvaRenderFunc)(ZolvaWindow window);
typedef int(ZOLVA_LOADER_CALL* ZolvaMessageFunc)(ZolvaWindow window, unsigned int message, ZolvaFirstParam first,
                                                 ZolvaSecondParam second);
typedef int(ZOLVA_LOADER_CALL* ZolvaDeleteFunc)(ZolvaWindow window);
typedef int(ZOLVA_LOADER_CALL* ZolvaProgressFunc)(void);

#ifdef ZOLVA_LOADER_PLUGIN
/* Declarations for the plug-in's own build, so a wrong signature fails to compile. */
ZOLVA_LOADER_EXPORT int ZOLVA_LOADER_CALL _ZolvaCreate(ZolvaWindow window, const ZolvaChar* first,
                                                       const ZolvaChar* second, const ZolvaChar* third, int flags);
ZOLVA_LOADER_EXPORT int ZOLVA_LOADER_CALL _ZolvaSetup(const ZolvaChar* name, const ZolvaChar* value);
ZOLVA_LOADER_EXPORT int ZOLVA_LOADER_CALL _ZolvaUpdate(ZolvaWindow window, unsigned int elapsedMs);
ZOLVA_LOADER_EXPORT int ZOLVA_LOADER_CALL _ZolvaRender(ZolvaWindow window);
ZOLVA_LOADER_EXPORT int ZOLVA_LOADER_CALL _ZolvaMessage(ZolvaWindow window, unsigned int message, ZolvaFirstParam first,
                                                        ZolvaSecondParam second);
ZOLVA_LOADER_EXPORT int ZOLVA_LOADER_CALL _ZolvaDelete(ZolvaWindow window);
ZOLVA_LOADER_EXPORT int ZOLVA_LOADER_CALL _ZolvaProgress(void);
#endif

#ifdef __cplusplus
}
#endif

#endif /* ZOLVA_LOADER_H */
