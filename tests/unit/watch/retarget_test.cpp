// The attached run's rewrite of a main source.
#include <gtest/gtest.h>

#include "watch/watch.hpp"

using namespace zyl;

TEST(Retarget, AppsGamesAndWhatIsLeftAlone) {
    const std::string app = "use std.app\n\n# app.run( in a comment\nimpl app.App for Counter\n    fn x()\n\nfn main()\n"
                            "    app.run(Counter(n: 0))";
    EXPECT_EQ(watch::retarget(app),
              "use std.attach.serve as zyl_serve\nuse std.attach\nuse std.app\n\n# app.run( in a comment\n"
              "impl app.App for Counter\n    fn x()\n\nfn main()\n    zyl_serve.run(Counter(n: 0))\n"
              "impl attach.Observe for Counter\n");
    // Its own Observe impl and its own `use std.attach` are kept, not doubled.
    std::string own = "use std.app\nuse std.attach\nimpl app.App for Counter\nimpl attach.Observe for Counter\nfn main()\n"
                      "    app.run_with(Counter(), 1)\n";
    EXPECT_EQ(watch::retarget(own),
              "use std.attach.serve as zyl_serve\n" + own.substr(0, own.find("fn main()")) + "fn main()\n"
              "    zyl_serve.run_with(Counter(), 1)\n");
    std::string game = "use std.gfx.host\nimpl gfx.Game for Board[T]\nimpl gfx.Game for Snake\nfn main()\n    host.run(Snake())\n";
    EXPECT_EQ(watch::retarget(game), "use std.gfx.watch as zyl_gfx\nuse std.attach\nuse std.gfx.host\nimpl gfx.Game for Board[T]\n"
                                     "impl gfx.Game for Snake\nfn main()\n    zyl_gfx.run(Snake())\nimpl attach.Observe for Snake\n");
    for (const std::string& same : {
             std::string("use std.gfx.hostx\nfn main()\n    host.run(1)\n"),
             std::string("use std.app\nuse my.tools as attach\nfn main()\n    app.run(A())\n"),
             std::string("use std.app\nuse zyl_serve\nfn main()\n    app.run(A())\n"),
             std::string("fn main()\n    print(1)\n"),
         })
        EXPECT_EQ(watch::retarget(same), same) << same;
    EXPECT_TRUE(watch::has_clash("use other.attach\n"));
    EXPECT_FALSE(watch::has_clash("use std.attach\n"));
}
