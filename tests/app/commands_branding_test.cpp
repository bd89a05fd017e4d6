// validate_branding_image through the dispatcher: it runs on the calling (main) thread.
#include "app/commands_branding.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/transport.hpp"
#include "test_env.hpp"

namespace vellamorth::app {
namespace {

using nlohmann::json;

// Checks the replies of validate_branding_image for a usable logo, a path that does not exist and
// a missing argument. A real PNG is written to a temporary folder, and each case is dispatched and
// compared with its exact reply text. The reply must be there as soon as dispatch returns, and the
// check must leave no branding folder behind.
TEST(BrandingCommand, RepliesWithTheCheckOnTheMainThread) {
  TempEnv env;
  Runtime runtime{1};
  StoreState store{retainer::DataStore{}};
  AppContext ctx{runtime, store};
  const CommandTable table = make_command_table();
  test::Transport transport;

  const std::string png = (env.path() / "logo.png").string();
  // Deliberately not square: 1200 x 1024 is accepted, but brings the padding warning.
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1200, 1024);
  gdk_pixbuf_fill(pb, 0x336699ff);
  ASSERT_TRUE(gdk_pixbuf_save(pb, png.c_str(), "png", nullptr, nullptr));
  g_object_unref(pb);

  struct Case {
    json args;
    bool ok;
    std::string body;
  };
  const std::string branding = (env.data_home() / "vellamorth" / "branding").string();
  // The ordered JSON keeps its keys as listed, so the comparison covers their order too. The
  // trailing space in the second case shows that this path is not trimmed.
  const Case cases[] = {
      {{{"path", png}},
       true,
       nlohmann::ordered_json{
           {"ok", true},
           {"errors", json::array()},
           {"warnings", {"Image is not square: 1200x1024. The app icon will be padded to a square."}},
           {"width", 1200},
           {"height", 1024},
           {"format", "Png"},
           {"iconPath", branding + "/consultant-icon.png"},
           {"invoiceLogoPath", branding + "/consultant-invoice-logo.png"}}
           .dump()},
      {{{"path", png + " "}}, false, "Selected logo file does not exist"},
      {json::object(), false,
       "invalid args `path` for command `validate_branding_image`: command validate_branding_image missing required "
       "key path"},
  };
  for (const auto& c : cases) {
    const std::size_t before = transport.count();
    ASSERT_TRUE(dispatch_command(table, ctx, transport.call("validate_branding_image", c.args)));
    // No waiting here, unlike in tests of commands that reply later.
    ASSERT_EQ(transport.count(), before + 1);  // answered before dispatch returned
    const Reply r = transport.received().back().reply;
    EXPECT_EQ(r.ok, c.ok) << r.body;
    EXPECT_EQ(r.body, c.body);
  }
  // The icon and logo paths in the reply only name destinations; validating creates nothing there.
  EXPECT_FALSE(std::filesystem::exists(branding));
  runtime.shutdown();
}

}  // namespace
}  // namespace vellamorth::app
