#include "core/device/sync_messages.h"

namespace orvela {

// The extern declaration in the header gives this constant external linkage. A const at namespace
// scope is otherwise local to its file, and code elsewhere that uses it would not link.
const std::string DEVICE_NOT_DETECTED_TEXT =
    "reMarkable Device Not Detected\n"
    "\n"
    "Cannot connect to your device.\n"
    "\n"
    "Please ensure:\n"
    "1. Device is connected via USB cable\n"
    "2. Device is powered on (not in sleep mode)\n"
    "3. Either:\n"
    "   \u2022 USB web interface is enabled:\n"
    "     Settings \u2192 Storage \u2192 USB web interface \u2192 ON\n"
    "   OR\n"
    "   \u2022 Developer mode is enabled:\n"
    "     Settings \u2192 Software \u2192 Advanced \u2192 Developer mode \u2192 ON";

const std::string WEB_UPLOAD_FAILED_TEXT =
    "USB Web Interface Upload Failed\n"
    "\n"
    "The web interface is available but upload failed.\n"
    "\n"
    "Please ensure:\n"
    "1. Device is connected via USB\n"
    "2. USB web interface is enabled (Settings \u2192 Storage \u2192 USB web interface)\n"
    "3. The device is not in sleep mode\n"
    "\n"
    "Try refreshing the connection by unplugging and reconnecting the USB cable.";

// The asterisks are ordinary characters of the string, so a plain text view shows them as they
// stand.
const std::string NO_UPLOAD_ROUTE_TEXT =
    "Upload Failed\n"
    "\n"
    "Unable to sync to your device. Please enable one of these options:\n"
    "\n"
    "1. USB Web Interface (Non Developer Mode)\n"
    "   Settings \u2192 Storage \u2192 USB web interface \u2192 ON\n"
    "\n"
    "2. Developer Mode (Advanced)\n"
    "   Settings \u2192 Help \u2192 Copyrights and licenses \u2192 General Information\n"
    "   **Find SSH password**\n"
    "   Enter the password in this app's SSH Password input";

const std::string SSH_AUTHENTICATION_FAILED_TEXT =
    "SSH Authentication Failed\n"
    "\n"
    "Developer Mode is enabled, but the SSH password is incorrect or missing.\n"
    "\n"
    "Please ensure:\n"
    "1. You have entered your SSH password in the app\n"
    "2. Find the password on your device:\n"
    "   Settings \u2192 Help \u2192 Copyrights and licenses\n"
    "   Scroll down to 'General Information' section\n"
    "\n"
    "Note: The password changes each time Developer Mode is re-enabled.";

// Adds the error unchanged after the fixed advice: "Connection refused" makes the last line
// "Technical error: Connection refused", and an empty error leaves just the label.
std::string developer_mode_text(std::string_view technical_error) {
    std::string text =
        "SSH Connection Failed\n"
        "\n"
        "Developer Mode may not be properly enabled.\n"
        "\n"
        "Please ensure:\n"
        "1. Developer mode is enabled:\n"
        "   Settings \u2192 Software \u2192 Advanced \u2192 Developer mode \u2192 ON\n"
        "2. Device has restarted after enabling Developer Mode\n"
        "3. USB cable is securely connected\n"
        "\n"
        "\u26a0\ufe0f  WARNING: Enabling Developer Mode will FACTORY RESET your device!\n"
        "All data will be erased. Back up first!\n"
        "\n"
        "Technical error: ";
    // Appended by its length, so the view needs no terminating zero and has to stay valid only
    // during this call.
    text += technical_error;
    return text;
}

}  // namespace orvela
