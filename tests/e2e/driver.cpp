// End-to-end driver: runs the program's real start-up (store, runtime, command table, shell,
// window "main" with the embedded page) and, once the page has loaded, scripts the real page:
// every call goes through the page's script-message bridge, the permission gate and the
// dispatcher exactly as the page's own calls do. Prints one line per check and
// "N passed, N failed"; the exit status is 0 only when every check passed.
//
//   e2e_driver INSIDE_FILE OUTSIDE_FILE SIBLING_FILE DATA_FILE DISGUISED_FILE
// The first three files are images: one inside the local data folder, one elsewhere in the home
// folder, one in a sibling folder whose name starts with the data folder's name. DATA_FILE is the
// data file, DISGUISED_FILE a copy of it inside the data folder under an image's name.
#include <arpa/inet.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/program.hpp"
#include "retainer/config.hpp"
#include "shell/app_config.hpp"
#include "shell/startup.hpp"

namespace {

using nlohmann::json;
using vellamorth::shell::AppHandle;
using vellamorth::shell::WebviewWindow;

// Both counters change only in check. finish turns failed into the exit status, and main reads a
// sum of zero as a run in which no check took place.
int passed = 0;
int failed = 0;

// Counts and prints one result but never stops the run, so a caller that cannot go on after a
// failure has to return by itself. The detail is printed for a pass as well: check(true, "a", "b")
// prints "PASS a: b".
void check(bool ok, const std::string& what, const std::string& detail = {}) {
  (ok ? passed : failed)++;
  std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  // Output to a pipe or file is buffered in blocks; flushing here keeps the results so far even if
  // the program later crashes or is killed.
  std::fflush(stdout);
}

// The command-line paths, set once in main before the program starts and read later by
// bridge_checks from a callback.
std::string inside, outside, sibling, data_file, disguised;

// A plain HTTP server on 127.0.0.1 that anyone may read from (it allows every origin), counting
// the connections it gets: the page must never reach it.
class LocalServer {
 public:
  // Binds, listens and learns its port before the thread starts, so url() is usable as soon as the
  // object exists. A failure here ends the process with 2, the status also used for wrong usage,
  // not with the 1 of a failed check.
  LocalServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    // sin_port stays 0 from the initialisation, so the kernel picks a free port and getsockname
    // reads back which one.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      std::perror("e2e_driver: local server");
      std::exit(2);
    }
    port_ = ntohs(addr.sin_port);
    // Started last: serve() uses fd_, which must already be listening.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the flag lets serve() leave its loop, join waits for that, and only then is
  // the descriptor closed, so the thread never polls a closed or reused one.
  ~LocalServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  // Has no slash at the end; the page script appends paths such as "/data".
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // A blocking accept would never notice stop_. With the 100 ms timeout an idle server looks
      // at the flag about ten times a second; a timeout or an error simply goes round again.
      if (::poll(&p, 1, 100) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // Counted before anything is read, so a connection that sends no request is counted too.
      ++connections_;
      char buf[4096];
      (void)::recv(c, buf, sizeof buf, 0);
      // Each request gets this same reply, whatever its path. Content-Length 2 matches the body
      // "ok", and the send leaves out the array's closing NUL (sizeof minus 1).
      static constexpr char kReply[] =
          "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: image/png\r\n"
          "Content-Length: 2\r\nConnection: close\r\n\r\nok";
      (void)::send(c, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
      ::close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  // stop_ and connections_ are atomic because the server thread and the thread that runs main and
  // the checks both use them.
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};
// Points to the object in main's frame and is set before run_program, so it is valid for as long
// as the callbacks run.
LocalServer* server = nullptr;

const char* kHelpers = R"JS(
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const handler = window.webkit.messageHandlers.vellamorth;
const call = async (cmd, args) => {
  try {
    return { ok: true, value: JSON.parse(await handler.postMessage(JSON.stringify({ cmd, args }))) };
  } catch (e) {
    return { ok: false, error: e && typeof e.message === 'string' ? e.message : String(e) };
  }
};
const loads = (src) => new Promise((resolve) => {
  const img = new Image();
  img.onload = () => resolve(true);
  img.onerror = () => resolve(false);
  img.src = src;
});
const asset = (path) => 'asset://localhost/' + encodeURIComponent(path);
)JS";

// The body may use await and return at its top level, and what it returns is the result handed to
// evaluate's callback.
std::string script(const std::string& body) { return std::string(kHelpers) + body; }

// Every chain of callbacks ends here; without this exit the program would go on running with its
// window open.
void finish(AppHandle app) {
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  app.exit(failed == 0 ? 0 : 1);
}

// Last step of the run. The page script waits a second to give the navigation begun in shrink time
// to happen, and the URL is examined after that.
void after_navigation(AppHandle app) {
  auto w = app.get_webview_window("main");
  // app is captured by value because the callback runs after this function has returned.
  w->evaluate(script("await sleep(1000); return location.href;"), [app](vellamorth::Result<std::string> r) {
    auto w = app.get_webview_window("main");
    // The window is looked up again and may be missing by now; the test of w comes first so that a
    // missing window is a failed check and not a bad access.
    check(w && vellamorth::shell::is_own_page_uri(w->url()), "navigation to another origin is refused",
          w ? w->url() : "no window");
    check(r.ok(), "the page is still ours after the refused navigation", r.ok() ? *r : r.error());
    finish(app);
  });
}

// Asks for 800 x 400, below the minimum in both directions, then lets a second pass in the page
// before measuring, since a resize takes effect asynchronously.
void shrink(AppHandle app) {
  auto w = app.get_webview_window("main");
  w->request_inner_size(800, 400);
  w->evaluate(script("await sleep(1000); return 1;"), [app](const vellamorth::Result<std::string>&) {
    auto w = app.get_webview_window("main");
    const auto [width, height] = w->inner_size();
    check(width >= 1024 && height >= 480, "the window cannot be made smaller than 1024 x 480",
          std::to_string(width) + " x " + std::to_string(height));
    // The timer lets the script return its 1 before the navigation starts; assigning location.href
    // directly could tear down the page while evaluate still waits for the answer.
    w->evaluate(script("setTimeout(() => { location.href = 'https://example.com/'; }, 0); return 1;"),
                [app](const vellamorth::Result<std::string>&) { after_navigation(app); });
  });
}

// The update manifest, served on the program's main context from 127.0.0.1; the settings file
// points the update check at it.
bool serve_update_manifest() {
  // This local variable hides the global LocalServer pointer of the same name; the two servers are
  // unrelated, and requests to this one do not count as connections of the other.
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(
      server, "/latest.json",
      [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
        // SOUP_MEMORY_STATIC makes libsoup keep the pointer without copying the text, so the
        // string must outlive every response; hence static.
        static const std::string manifest =
            R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"http://127.0.0.1/Vellamorth-0.2.0.AppImage"}}})";
        soup_server_message_set_status(msg, 200, nullptr);
        soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_STATIC, manifest.data(), manifest.size());
      },
      nullptr, nullptr);
  // Port 0 asks for any free port, which is why the address has to be read back from the server
  // below.
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) return false;
  GSList* uris = soup_server_get_uris(server);
  char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
  // Loaded first and saved with one field changed, so the other settings keep their values. This
  // has to be done before the program starts.
  vellamorth::retainer::Config config = vellamorth::retainer::Config::load();
  config.update_source_url = std::string(base) + "latest.json";
  g_free(base);
  // The caller owns both the list and its URIs; base was copied from the first one, so they can go
  // now.
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return vellamorth::retainer::Config::save(config).ok();  // the server lives as long as the process
}

// Runs one long script that gathers every answer in the object out, then judges the whole report
// in a single callback. The script first waits up to 10 seconds (200 times 50 ms) for #root to
// have content. Its order matters: get_clients must see the empty store before save_client fills
// it, the export needs the saved week, and restore needs the path that the backup returned.
void bridge_checks(AppHandle app) {
  // A JSON string is also a valid JavaScript literal, so dump() both quotes the paths and escapes
  // quotes or backslashes in them.
  const std::string body = "const inside = " + json(inside).dump() + ", outside = " + json(outside).dump() +
                           ", sibling = " + json(sibling).dump() + ", dataFile = " + json(data_file).dump() +
                           ", disguised = " + json(disguised).dump() + ", server = " + json(server->url()).dump() +
                           ";\n" + R"JS(
for (let i = 0; i < 200 && !(document.getElementById('root')?.childElementCount > 0); i++) await sleep(50);
const out = {};
out.title = document.title;
out.rendered = document.getElementById('root')?.childElementCount ?? 0;
out.moduleScript = !!document.querySelector('script[type="module"]');
out.version = await call('plugin:app|version', {});
out.notFound = await call('x', {});
out.acl = await call('plugin:dialog|save', {});
out.fileUrl = await call('plugin:opener|open_url', { url: 'file:///etc/passwd' });
out.openPath = await call('plugin:opener|open_path', { path: '/etc/hostname' });
out.config = await call('get_config', { ignored: true });
out.missingArg = await call('save_ui_prefs', {});
out.clients = await call('get_clients', {});
out.parallel = await Promise.all([1, 2, 3, 4, 5, 6, 7, 8].map(() => call('get_clients', {})));
out.notJson = await handler.postMessage('not json').then(() => 'resolved', (e) => e.message);
out.assetInside = await loads(asset(inside));
out.assetOutside = await loads(asset(outside));
out.assetSibling = await loads(asset(sibling));
out.assetTraversal = await loads(asset(inside + '/../../vellamorth2/' + sibling.split('/').pop()));
// An exported invoice is a file this run wrote: the opener's scope lets the page open it.
const folder = outside.substring(0, outside.lastIndexOf('/'));
const client = await call('save_client', { client: { name: 'Acme', hourlyRate: 100, active: true } });
const id = client.ok ? client.value.id : '';
await call('save_week_rows', { weekStart: '2024-03-04', rows: [
  { clientId: id, clientName: 'Acme', project: 'Web', notes: '', days: ['1.5', '', '', '', '', '', ''] }] });
await call('get_monthly_invoices', { reference: '2024-03-04' });
out.exported = await call('export_invoice_html', { clientId: id, month: '2024-03-01', exportFolder: folder });
out.openExported = await call('plugin:opener|open_path', { path: out.exported.value ?? '' });
out.exportedPdf = await call('export_invoice_pdf', { clientId: id, month: '2024-03-01', exportFolder: folder });
out.openOther = await call('open_export_file', { path: outside });
// A backup of that store, restored; then the settings form moves the week to a Sunday start.
out.backup = await call('export_data_backup', { exportFolder: folder });
out.restore = await call('restore_data_backup', { backupPath: out.backup.value ?? '' });
out.saveConfig = await call('save_config', { checkUpdates: false, consultantName: 'Ann', consultantLogoPath: '',
  exportFolder: '', updateSourceUrl: '', dateFormat: 'iso', weekStartDay: 0, currencyCode: 'EUR',
  currencySymbol: '€', consultantAddress: '', invoiceTerms: '', taxLabel: '', taxRate: 0,
  paymentInstructions: '', invoiceNumberPrefix: 'INV', nextInvoiceNumber: 1 });
out.movedWeek = await call('get_week_rows', { weekStart: '2024-03-03' });
out.windowOpen = window.open('https://example.com/') === null;
out.csp = document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? '';
const refusedOrText = (p) => p.then((r) => r.text(), () => 'refused');
out.fetchLocal = await refusedOrText(fetch(server + '/data'));
out.fetchLocalNoCors = await refusedOrText(fetch(server + '/data', { mode: 'no-cors' }));
out.imageLocal = await loads(server + '/x.png');
out.beacon = navigator.sendBeacon(server + '/beacon', 'x');
out.assetDataFile = await loads(asset(dataFile));
out.fetchDataFile = await refusedOrText(fetch(asset(dataFile)));
out.assetDisguised = await loads(asset(disguised));
out.assetOtherHost = await loads('asset://elsewhere/' + encodeURIComponent(inside));
await sleep(500);
out.changelog = await call('get_changelog', {});
out.installPrompt = await call('check_install_prompt', {});
out.install = await call('install_app', {});
out.skipInstall = await call('skip_install_prompt', {});
out.installPromptAfterSkip = await call('check_install_prompt', {});
out.dockPinAvailable = await call('dock_pin_available', {});
out.pinToDock = await call('pin_to_dock', {});
out.update = await call('check_for_update', { currentVersion: '0.1.0' });
out.noUpdate = await call('check_for_update', { currentVersion: '0.2.0' });
return out;
)JS";
  auto w = app.get_webview_window("main");
  w->evaluate(script(body), [app](vellamorth::Result<std::string> r) {
    check(r.ok(), "the page answers the driver", r.ok() ? "" : r.error());
    // Without a report there is nothing to judge; the failed check above already makes the exit
    // status 1.
    if (!r.ok()) return finish(app);
    const json out = json::parse(*r);
    std::printf("page report: %s\n", out.dump().c_str());
    // "ok" is tested before "value" because a failed call has no "value", and reading a missing
    // key of a const json is undefined. The same order is kept wherever a reply is read below.
    auto value_is = [&](const char* key, const json& v) {
      check(out[key]["ok"] == true && out[key]["value"] == v, std::string(key) + " replies " + v.dump(),
            out[key].dump());
    };
    auto error_is = [&](const char* key, const std::string& text) {
      check(out[key]["ok"] == false && out[key]["error"] == text, std::string(key) + " fails with \"" + text + "\"",
            out[key].dump());
    };
    check(out["title"] == "Vellamorth", "the document is the embedded page", out["title"].dump());
    check(out["moduleScript"] == true, "the page's module script is there");
    check(out["rendered"].get<int>() > 0, "the page's script ran and rendered into #root");
    value_is("version", "0.1.0");
    error_is("notFound", "Command x not found");
    error_is("acl", "Command plugin:dialog|save not allowed by ACL");
    error_is("fileUrl", "Not allowed to open url file:///etc/passwd");
    error_is("openPath", "Not allowed to open path /etc/hostname");
    // The call also passes an argument named "ignored", so this shows that an extra argument does
    // no harm.
    check(out["config"]["ok"] == true && out["config"]["value"].is_object() &&
              out["config"]["value"].contains("weekStartDay"),
          "a main-thread command (get_config) comes back from the dispatcher", out["config"].dump().substr(0, 120));
    check(out["missingArg"]["ok"] == false &&
              out["missingArg"]["error"].get<std::string>().find("missing required key") != std::string::npos,
          "an argument error of a main-thread command comes back as its text", out["missingArg"].dump());
    value_is("clients", json::array());
    // Starts from the count, so that an empty list cannot pass the loop below without a single
    // comparison.
    bool all = out["parallel"].size() == 8;
    for (const auto& p : out["parallel"]) all = all && p["ok"] == true && p["value"] == json::array();
    check(all, "eight async commands at once all come back");
    // rfind with position 0 tests for a prefix; the rest of the text is left open.
    check(out["notJson"].get<std::string>().rfind("Invalid command message", 0) == 0,
          "a message that is not a request is refused with a text", out["notJson"].dump());
    // The counterpart to the refusals below: they would prove little if no image could load
    // through the scheme at all.
    check(out["assetInside"] == true, "an image in the local data folder loads through the asset scheme");
    check(out["assetOutside"] == false, "an image outside the local data folder does not load");
    // The sibling's path begins with the same characters as the data folder's, so a plain text
    // comparison of prefixes would let it in.
    check(out["assetSibling"] == false, "an image in the folder \"vellamorth2\" does not load");
    check(out["assetTraversal"] == false, "\"..\" does not lead out of the local data folder");
    const std::string exported = out["exported"]["ok"] == true ? out["exported"]["value"].get<std::string>() : "";
    // The length is tested first, since size() - 5 wraps round for a shorter string, such as the
    // empty one left by a failed export.
    check(exported.size() > 5 && exported.substr(exported.size() - 5) == ".html", "an HTML invoice is exported",
          out["exported"].dump());
    // Within the scope the opener service runs; whether a program for HTML is installed here is
    // the machine's affair, so only the scope's refusal counts as a failure.
    check(out["openExported"]["ok"] == true ||
              out["openExported"]["error"].get<std::string>().rfind("Not allowed", 0) != 0,
          "the exported invoice is within open_path's scope", out["openExported"].dump());
    const std::string pdf = out["exportedPdf"]["ok"] == true ? out["exportedPdf"]["value"].get<std::string>() : "";
    std::ifstream pdf_file(pdf, std::ios::binary);
    // Holds five NUL bytes until the read succeeds. After a failed export the path is empty, the
    // file does not open, and the comparison with "%PDF-" fails as it should.
    std::string head(5, '\0');
    pdf_file.read(head.data(), 5);
    check(pdf.size() > 4 && pdf.substr(pdf.size() - 4) == ".pdf" && head == "%PDF-",
          "a PDF invoice is exported through the bridge", out["exportedPdf"].dump());
    // This file lies in the same folder as the exported invoices but was not written by this run,
    // so being in the export folder is not enough to be opened.
    error_is("openOther", "Not allowed to open path " + outside);
    const std::string backup = out["backup"]["ok"] == true ? out["backup"]["value"].get<std::string>() : "";
    check(backup.find("/vellamorth-backup-") != std::string::npos && backup.substr(backup.size() - 5) == ".json",
          "a backup is written into the given folder", out["backup"].dump());
    value_is("restore", nullptr);
    value_is("saveConfig", nullptr);
    // 2024-03-04 is a Monday, so its 1.5 hours were saved as day 0 of a Monday week. With
    // weekStartDay 0 the week begins on 2024-03-03 and the same Monday is day 1.
    check(out["movedWeek"]["ok"] == true && out["movedWeek"]["value"].size() == 1 &&
              out["movedWeek"]["value"][0]["days"][1] == "1.5",
          "the settings form moves the week's rows to the week that begins on Sunday", out["movedWeek"].dump());
    check(out["windowOpen"] == true, "the page cannot open a new window");
    const std::string csp = out["csp"].get<std::string>();
    // The semicolon right after "vellamorth:" is part of the match: it shows that connect-src
    // lists no further source.
    check(csp.find("default-src 'none'") != std::string::npos &&
              csp.find("connect-src vellamorth:;") != std::string::npos,
          "the document carries its Content-Security-Policy", csp);
    // A no-cors fetch that got through would yield an empty text, not "refused", so it can be told
    // apart from a blocked one.
    check(out["fetchLocal"] == "refused" && out["fetchLocalNoCors"] == "refused", "fetch to a local HTTP server fails",
          out["fetchLocal"].dump() + " " + out["fetchLocalNoCors"].dump());
    check(out["imageLocal"] == false, "an image from a local HTTP server does not load");
    // The decisive check for the beacon and the image, since the page cannot tell whether a beacon
    // arrived and the reply's body is no image anyway. The script sleeps 500 ms after its last
    // attempts so that a late connection is still counted.
    check(server->connections() == 0, "the local HTTP server was never reached",
          std::to_string(server->connections()) + " connections");
    // JSON would fail as an image in any case; the fetch is what shows that its text cannot be
    // read either.
    check(out["assetDataFile"] == false && out["fetchDataFile"] == "refused",
          "the data file cannot be loaded through the asset scheme", out["fetchDataFile"].dump().substr(0, 80));
    check(out["assetDisguised"] == false, "a non-image under an image's name does not load through the asset scheme");
    // Uses the very file that loaded under "localhost", so the host is the only difference.
    check(out["assetOtherHost"] == false, "the asset scheme answers only the host \"localhost\"");
    check(out["changelog"]["ok"] == true && out["changelog"]["value"].size() == 5 &&
              out["changelog"]["value"][0]["version"] == "0.1.0",
          "get_changelog replies the five releases, newest first", out["changelog"].dump().substr(0, 120));
    value_is("installPrompt", "skipped");
    // main removes APPIMAGE from the environment, so this answer does not depend on how the driver
    // itself was started.
    error_is("install", "Not running as an AppImage");
    value_is("skipInstall", nullptr);
    value_is("installPromptAfterSkip", "skipped");
    // Whether this machine's gsettings knows the GNOME shell's schema decides the answers.
    const bool dock = out["dockPinAvailable"]["value"] == true;
    check(out["dockPinAvailable"]["ok"] == true && out["dockPinAvailable"]["value"].is_boolean() &&
              (dock ? out["pinToDock"]["ok"] == true
                    : out["pinToDock"]["ok"] == false && out["pinToDock"]["error"] == "gsettings not available"),
          "dock_pin_available and pin_to_dock agree", out["dockPinAvailable"].dump() + " " + out["pinToDock"].dump());
    // The version and address come from the manifest of serve_update_manifest: 0.2.0 is newer than
    // the 0.1.0 passed in. Called with 0.2.0 itself, the command replies null.
    value_is("update", json::array({"0.2.0", "http://127.0.0.1/Vellamorth-0.2.0.AppImage"}));
    value_is("noUpdate", nullptr);
    shrink(app);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: e2e_driver INSIDE_FILE OUTSIDE_FILE SIBLING_FILE DATA_FILE DISGUISED_FILE\n");
    return 2;
  }
  inside = argv[1];
  outside = argv[2];
  sibling = argv[3];
  data_file = argv[4];
  disguised = argv[5];
  // Declared before the program runs and destroyed when main returns, so it outlives each callback
  // that uses it.
  LocalServer local_server;
  server = &local_server;
  ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  ::unsetenv("APPIMAGE");
  // No check has run at this point, so the summary line is printed by hand in the form that finish
  // uses.
  if (!serve_update_manifest()) {
    std::printf("FAIL the update manifest server starts\n0 passed, 1 failed\n");
    return 1;
  }
  vellamorth::app::Program program;
  // The callback only starts the chain: each later step begins in the callback of the one before,
  // from bridge_checks to shrink, after_navigation and finish. run_program returns when the
  // program ends.
  const int status = vellamorth::shell::run_program(program, [](AppHandle& app) {
    auto w = app.get_webview_window("main");
    check(w.has_value(), "window \"main\" exists when the page has loaded");
    if (!w) return finish(app);
    check(vellamorth::shell::is_own_page_uri(w->url()), "the page comes from the program's own scheme", w->url());
    const auto [width, height] = w->inner_size();
    // The opening size must match exactly, unlike the later test in shrink, which sets only a
    // lower bound.
    check(width == 1440 && height == 640, "the window opens at an inner size of 1440 x 640",
          std::to_string(width) + " x " + std::to_string(height));
    bridge_checks(app);
  });
  // If the page never loaded, the callback did not run and failed is still 0; a run without a
  // single check must not count as a success, whatever status the program returned.
  if (passed + failed == 0) std::printf("0 passed, 1 failed\n");
  return passed + failed == 0 ? 1 : status;
}
