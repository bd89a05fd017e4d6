#pragma once
// The dialog and opener services on GTK and GIO. Main thread only.
#include <gtk/gtk.h>

#include <string>

#include "shell/command_router.hpp"

namespace vellamorth::shell {

class GtkServices final : public PluginServices {
 public:
  explicit GtkServices(bool dialog, bool opener) : dialog_(dialog), opener_(opener) {}
  void set_parent(GtkWindow* parent) { parent_ = parent; }

  void dialog_open(const DialogOptions& options, app::ReplyFn reply) override;
  void open_url(const std::string& url, app::ReplyFn reply) override;
  void reveal_items(const std::vector<std::filesystem::path>& paths, app::ReplyFn reply) override;
  void open_path(const std::filesystem::path& path, app::ReplyFn reply) override;

 private:
  bool dialog_;
  bool opener_;
  GtkWindow* parent_ = nullptr;
};

// Opens `uri` with the desktop's default program; `done` gets the error text, or none.
void launch_default_for_uri(const std::string& uri, std::function<void(std::optional<std::string>)> done);

}  // namespace vellamorth::shell
