#pragma once

class CommandLauncher;
class FileProbe;
class MessageBoxPort;
class PlatformText;
class RegistryPort;
class WindowThread;

// What the About dialog reaches the machine through. The program hands in the real adapters,
// tests hand in fakes; the dialog keeps the references, so they must outlive it.
struct AboutServices {
    RegistryPort &registry;
    FileProbe &fileProbe;
    CommandLauncher &launcher;
    MessageBoxPort &messageBox;
    // Decodes the registry's 8-bit texts into what the file probe and the launcher take.
    const PlatformText &registryText;
    // The dialog's thread, where work that ends late hands back what follows it.
    WindowThread &windowThread;
};
