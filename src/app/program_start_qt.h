#pragma once

class QApplication;
class QWidget;

// The steps of the program's start around its QApplication and its main window, shared by the
// program and its start-up benchmark so that both start alike.

// Before the QApplication. The program draws with Qt's raster engine alone, so on X11 Qt need
// not load its OpenGL integration for the first window, nor the OpenGL libraries and the server
// queries that come with it. Nor does it hand its few changed pixels a second to the X server in
// shared memory, which makes each paint wait a round trip for the server to be done with the
// last: sent over the connection, they cost the idle program less. A choice the user made in
// QT_XCB_GL_INTEGRATION or QT_XCB_NO_MITSHM stands.
void BeforeApplication();

// The application's name, version and font.
void SetUpApplication(QApplication &app);

// Gives the program's windows their icon (from the program's resources), sizes the main window
// to its contents, centres it in its screen's free area and shows it. The icon is read here, once
// the main window is built: reading the first image is what loads Qt's image readers, which the
// main window loads beside its own building.
void ShowMainWindow(QWidget &window);
