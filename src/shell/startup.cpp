// Compiled with the generated tables (it builds the application context).
#include "shell/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/program.hpp"
#include "resources/icons.hpp"

namespace vellamorth::shell {

Status set_main_window_icon(AppHandle& app) {
  auto window = app.get_webview_window("main");
  // Decoded whether or not the window exists; any failure leaves the window as it is.
  auto image = decode_png_rgba(resources::app_icon_128_png());
  if (window && image) (void)window->set_icon(*image);
  return {};
}

void focus_main_window(AppHandle& app, const std::vector<std::string>&, const std::string&) {
  auto window = app.get_webview_window("main");
  if (!window) return;
  (void)window->show();
  (void)window->set_focus();
}

namespace {

struct ContextThread {
  std::optional<Context> context;
};

void* build_context(void* arg) {
  auto* out = static_cast<ContextThread*>(arg);
  try {
    out->context = generate_context();
  } catch (const std::exception&) {
    out->context.reset();
  }
  return nullptr;
}

// The application context is built on a thread of its own with an 8 MiB stack.
Context generate_context_on_thread() {
  ContextThread result;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{8} * 1024 * 1024);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, build_context, &result);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::abort();
  }
  pthread_setname_np(thread, "vellamorth-ctx");
  pthread_join(thread, nullptr);
  if (!result.context) {
    std::fprintf(stderr, "vellamorth: the generated application context failed during its creation\n");
    std::exit(101);
  }
  return std::move(*result.context);
}

}  // namespace

int run_program(app::Program& program, PageHook page_loaded, Automation automation) {
  Builder builder;
  builder.plugin_single_instance(focus_main_window)
      .plugin_dialog()
      .plugin_opener()
      .setup(set_main_window_icon)
      .invoke_handler([&program](app::Invocation&& inv) { return program.dispatch(std::move(inv)); });
  if (page_loaded) builder.on_page_loaded(std::move(page_loaded));
  if (automation == Automation::allowed) builder.allow_automation();
  Context context = generate_context_on_thread();
  const int status = builder.run(std::move(context));
  // The window is closed: the runtime's orderly end lets running tasks finish.
  program.shutdown();
  return status;
}

}  // namespace vellamorth::shell
