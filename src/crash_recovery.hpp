#pragma once
// What the window does when its web process ends unexpectedly: reload the
// UI, but not in a loop. A UI that keeps crashing at load would otherwise
// spin (and may repeat a reminder at every start).

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vesk {

class crash_limit {
  public:
    using clock = std::chrono::steady_clock;

    explicit crash_limit(std::size_t max_crashes = 3,
                         clock::duration window = std::chrono::minutes(1))
        : m_max_crashes(max_crashes), m_window(window) {}

    // Records one ended web process. True while the UI may be reloaded; false
    // once max_crashes have happened within the window.
    bool record(clock::time_point now);

  private:
    std::size_t m_max_crashes;
    clock::duration m_window;
    std::deque<clock::time_point> m_recent;
};

// The address to load after the web process ended: the UI page the window
// showed or was loading, else the start page.
std::string reload_address(std::string_view shown);

// Shown instead of the UI when reloading has stopped; the button starts the
// UI again on the user's request.
inline constexpr std::string_view crash_page_html = R"HTML(<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>Vesk备忘录</title>
<style>
  body { margin: 0; height: 100vh; display: flex; align-items: center; justify-content: center;
         font-family: "Noto Sans CJK SC", "Microsoft YaHei", sans-serif; background: #f5f6f8;
         color: #333; }
  main { text-align: center; }
  h1 { font-size: 20px; font-weight: 600; margin: 0 0 12px; }
  p { margin: 0 0 24px; color: #666; }
  button { font: inherit; padding: 8px 24px; border: 0; border-radius: 6px; background: #409eff;
           color: #fff; cursor: pointer; }
</style>
</head>
<body>
<main>
  <h1>页面意外退出</h1>
  <p>页面在一分钟内意外退出了多次，已停止自动重新加载。</p>
  <button id="reload" type="button"> 重新加载 </button>
</main>
<script>
  document.getElementById('reload').addEventListener('click', () => location.replace('/'));
</script>
</body>
</html>
)HTML";

} // namespace vesk
