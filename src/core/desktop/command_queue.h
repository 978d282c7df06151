// The commands the tray menu hands to the window thread, and the queue that carries them: any
// thread may put a command, the window thread takes all of them at each poll.
#pragma once

#include <deque>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace orvela::desktop {

enum class TrayCommand { ShowWindow, HideWindow, ToggleAutoSync, Quit };

// "show_window", "hide_window", "toggle_autosync", "quit".
std::string_view command_text(TrayCommand command);

// First in, first out; many producers, one consumer.
template <typename Item>
class TakeAllQueue {
  public:
    void put(Item item) {
        const std::lock_guard lock(_mutex);
        _items.push_back(std::move(item));
    }
    // Every item queued so far, oldest first; empty when there is none. Never waits for an item
    // to come.
    std::vector<Item> take_all() {
        std::deque<Item> taken;
        {
            const std::lock_guard lock(_mutex);
            taken.swap(_items);
        }
        return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
    }

  private:
    std::mutex _mutex;
    std::deque<Item> _items;
};

using CommandQueue = TakeAllQueue<TrayCommand>;

}  // namespace orvela::desktop
