#!/usr/bin/env bash
# Soaks the real kvrplayer under a virtual X server: on a set of recordings made by kvrtool synth
# it gives every command once, then random commands for SECONDS, as a person would (keys, clicks,
# drags, the wheel, menus and dialogs). The run fails on a sanitizer report, on the player
# crashing or ending, on a hang (the window no longer answers a ping, an X request or a
# screenshot times out, the pictures stop while playing) and on resident memory growing more than
# 10 % from the first part of the random commands (5 minutes in runs of 10 minutes or more, else
# the first third) to the end. Those two readings are taken settled: the exports written out, the
# set opened anew and playing from its start, the least read over 10 s. Between them the player
# is in whatever state the commands left it (one view or all, the storyboard's pictures, an
# export running), which moves its memory by tens of megabytes, so they compare one state at two
# times: what a leak keeps shows, what a state holds for a while does not. Memory is also read
# after every command, each minute's least printed, and settled every 5 minutes, for the eye.
# Exit 77 (skip) where the X tools are missing.
# usage: xvfb_soak.sh KVRPLAYER KVRTOOL SECONDS
#   SEED=N             repeats the set and the commands of an earlier run (printed at the start)
#   KVR_SOAK_KEEP=DIR  keeps the logs (the commands given, the player's output) and the
#                      screenshots taken with each memory sample in DIR
#   KVR_SOAK_SHOTS=1   also a screenshot after each command (slow)
#   KVR_SOAK_MEMORY=report  reports the memory's growth without judging it: in a short run of a
#                      sanitizer build it measures the sanitizer's allocator filling up
set -u

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/app/xvfb_common.sh
. "$here/xvfb_common.sh"

# Resident memory may grow this much (percent) from the first part of the run to its end.
readonly kGrowthPercent=10
# The window size every place below is measured in, on a screen with room for the export panel
# (at its top left) beside it.
readonly kWidth=800 kHeight=600 kScreenWidth=1280 kScreenHeight=1024
# Seconds the window may take to answer a ping (a sanitizer build is slow, and a stop joins
# threads) before the run counts it as hung.
readonly kPingSeconds=60

# ---------------------------------------------------------------------------------------------
# Outside the virtual display: the set, then this script again inside xvfb-run.

make_set() {
  local folder=$1 start recordings seconds cameras codec channels i c
  local codecs=(jpeg mpeg4 jpeg mpeg4 h264)
  start=$(date -u -d '2026-01-02 03:00:00' +%s)
  recordings=$((2 + RANDOM % 2))
  for ((i = 1; i <= recordings; i++)); do
    seconds=$((30 + RANDOM % 31))
    cameras=$((2 + RANDOM % 3))
    channels=()
    for ((c = 1; c <= cameras; c++)); do
      codec=${codecs[RANDOM % ${#codecs[@]}]}
      channels+=(--channel "0:$c:$codec")
    done
    # Sound on the first camera of about half the recordings.
    if ((RANDOM % 2 == 0)); then
      channels+=(--audio 0:1:g711)
    fi
    echo "  rec$i.kvr: $cameras cameras, $seconds s from $(date -u -d "@$start" '+%F %T') (${channels[*]})"
    "$kvrtool" synth "$folder/rec$i.kvr" --force "${channels[@]}" --seconds "$seconds" --events \
      --start "$(date -u -d "@$start" +%Y-%m-%dT%H:%M:%S)" >/dev/null || return 1
    # The next one starts where this one ends, or after a short gap.
    start=$((start + seconds + (RANDOM % 3) * 10))
  done
}

outside() {
  # The player runs in a folder of its own.
  player=$(readlink -f "$1")
  kvrtool=$(readlink -f "$2")
  seconds=$3
  require_tools xvfb-run xdotool import compare python3
  case "$seconds" in '' | *[!0-9]*) echo "usage: xvfb_soak.sh KVRPLAYER KVRTOOL SECONDS" >&2; exit 2 ;; esac
  seed=${SEED:-$(( ($(date +%s%N) / 1000) % 1000000000 + 1 ))}
  echo "seed $seed (SEED=$seed repeats this run)"
  work=$(mktemp -d /tmp/kvr-soak.XXXXXX)
  mkdir -p "$work/set" "$work/out" "$work/home" "$work/config" "$work/cache" "$work/data" "$work/shots"
  RANDOM=$seed
  echo "the set:"
  if ! make_set "$work/set"; then
    echo "FAIL: kvrtool synth could not make the set"
    rm -rf "$work"
    exit 1
  fi
  xvfb-run -a -s "-screen 0 ${kScreenWidth}x${kScreenHeight}x24" "$here/xvfb_soak.sh" --inside "$player" "$work" "$seconds" "$seed"
  local result=$?
  if [ -n "${KVR_SOAK_KEEP:-}" ]; then
    mkdir -p "$KVR_SOAK_KEEP"
    cp -r "$work/shots" "$work"/*.log "$KVR_SOAK_KEEP/" 2>/dev/null
    echo "logs and screenshots kept in $KVR_SOAK_KEEP"
  fi
  if [ "$result" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "the run's files are kept in $work"
  fi
  exit "$result"
}

# ---------------------------------------------------------------------------------------------
# Inside the virtual display.

commands=0
errors=0
log_command() { echo "$(( SECONDS - started )) s: $*" >>"$work/commands.log"; }

# xdotool with a time limit: a request that takes that long means the display or the window hangs.
xt() {
  timeout 30 xdotool "$@"
  local status=$?
  if [ "$status" -eq 124 ]; then
    echo "xdotool $* took more than 30 s" >>"$work/hung"
  fi
  return "$status"
}

pick() { r=$((RANDOM % $1)); }
between() { r=$(($1 + RANDOM % ($2 - $1 + 1))); }

player_alive() { kill -0 "$pid" 2>/dev/null; }

sanitizer_report() {
  grep -n -E 'ERROR: (AddressSanitizer|LeakSanitizer)|WARNING: ThreadSanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer' \
    "$work/player.log" 2>/dev/null | head -n 1
}

show_sanitizer_report() {
  local first
  first=$(sanitizer_report)
  [ -n "$first" ] || return 1
  echo "sanitizer report (player.log from line ${first%%:*}):"
  tail -n "+${first%%:*}" "$work/player.log" | head -n 120
  return 0
}

fail() {
  echo "FAIL: $*"
  echo "after $(( SECONDS - started )) s and $commands commands ($errors errors); the last commands:"
  tail -n 15 "$work/commands.log" 2>/dev/null | sed 's/^/  /'
  if ! show_sanitizer_report; then
    echo "player.log ends:"
    tail -n 20 "$work/player.log"
  fi
  if player_alive; then
    import -window root "$work/shots/failure.png" 2>/dev/null
    kill "$pid" 2>/dev/null
  fi
  exit 1
}

# Fails when the player is gone, saying how it went.
check_player() {
  if [ -s "$work/hung" ]; then
    fail "hang: $(head -n 1 "$work/hung")"
  fi
  if ! player_alive; then
    wait "$pid"
    local status=$?
    if [ -n "$(sanitizer_report)" ]; then
      fail "sanitizer report (the player ended with status $status)"
    elif [ "$status" -gt 128 ]; then
      fail "the player crashed (signal $((status - 128)))"
    fi
    fail "the player ended by itself (status $status)"
  fi
  local state
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
  case "$state" in
    T | t) fail "the player is stopped (state $state)" ;;
  esac
  if [ -n "$(sanitizer_report)" ]; then
    fail "sanitizer report while running"
  fi
}

ping_window() {
  if ! python3 "$here/x11_ping.py" "$main" "$kPingSeconds"; then
    check_player
    fail "hang: the window did not answer a ping in $kPingSeconds s"
  fi
}

# Top-level windows of the player shown besides the main one and the export panel, which may
# stay: dialogs, menus, lists that drop down, tips.
open_windows() {
  local w
  for w in $(xt search --maxdepth 1 --onlyvisible --name ''); do
    if [ "$w" != "$root" ] && [ "$w" != "$main" ] && [ "$(xt getwindowname "$w" 2>/dev/null)" != Exports ]; then
      echo "$w"
    fi
  done
}

# Waits up to SECONDS for a shown window named NAME (a regular expression); prints its id.
wait_window() {
  local name=$1 tenths=$(($2 * 10)) w
  for ((i = 0; i < tenths; i++)); do
    w=$(xt search --maxdepth 1 --onlyvisible --name "$name" | head -n 1)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to SECONDS for one of those windows (a menu, a list that drops down); prints its id.
wait_popup() {
  local tenths=$(($1 * 10)) w
  for ((i = 0; i <= tenths; i++)); do
    w=$(open_windows | head -n 1)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    ((i < tenths)) && sleep 0.1
  done
  return 1
}

# Escape and Enter go to one window only, never to the main one: there, without a marked range
# or a selected view, they close the player. They are typed (a key sent to a window as an event
# of its own reaches the program's focused window, whichever that is) once that window has the
# focus, the pointer away from the main window: should the window go meanwhile, the key finds
# the bare screen.
key_to() {
  local w=$1
  shift
  xt mousemove 5 $((kScreenHeight - 9))
  xt windowfocus --sync "$w" 2>/dev/null || return 1
  [ "$(xt getwindowfocus 2>/dev/null)" = "$w" ] || return 1
  xt key --delay 30 "$@"
}

# Dialogs, menus and tips left open are closed with Escape, then as a window manager's close
# box would.
close_dialogs() {
  local w open round
  for round in 1 2 3 4; do
    mapfile -t open < <(open_windows)
    [ ${#open[@]} -eq 0 ] && return 0
    for w in "${open[@]}"; do
      if ((round == 1)); then
        key_to "$w" Escape
      else
        python3 "$here/x11_close.py" "$w" 2>/dev/null
      fi
    done
    sleep 0.3
  done
  log_command "  left open: ${open[*]}"
  errors=$((errors + 1))
}

focus_main() { xt windowfocus --sync "$main" 2>/dev/null; }
keys() {
  log_command "  keys $*"
  focus_main && xt key --delay 30 "$@"
}
repeat_key() {
  local list=()
  for ((k = 0; k < $2; k++)); do list+=("$1"); done
  keys "${list[@]}"
}
click_at() {
  log_command "  click ${3:-1} at $1,$2"
  xt mousemove --window "$main" "$1" "$2" click "${3:-1}"
}
double_click_at() {
  log_command "  double click at $1,$2"
  xt mousemove --window "$main" "$1" "$2" click --repeat 2 --delay 80 1
}
drag() {
  log_command "  drag ${5:-1} from $1,$2 to $3,$4"
  xt mousemove --window "$main" "$1" "$2" mousedown "${5:-1}" && sleep 0.1 &&
    xt mousemove --window "$main" $((($1 + $3) / 2)) $((($2 + $4) / 2)) && sleep 0.1 &&
    xt mousemove --window "$main" "$3" "$4" && sleep 0.1 && xt mouseup "${5:-1}"
}

# Places in the window at kWidth x kHeight: the controls from the bottom edge, the views at the
# top left, the panels beside the grid at the right, the timeline above the controls.
readonly kButtonsY=$((kHeight - 28)) kSliderY=$((kHeight - 65)) kTimelineY=$((kHeight - 125))
declare -A kButtonX=([reverse]=37 [stepback]=82 [pause]=127 [stepforward]=172 [play]=217 [stop]=262)

# A dialog opened by a key or a menu gets text and Enter, sent to it alone.
answer_dialog() {
  local name=$1 text=$2 w
  if ! w=$(wait_window "$name" 10); then
    log_command "  no window named $name"
    return 1
  fi
  sleep 0.2
  if [ -n "$text" ]; then
    key_to "$w" ctrl+a || return 1
    xt type --delay 10 "$text"
    sleep 0.4
  fi
  key_to "$w" Return
  sleep 0.5
  # A completer's list takes the first Enter.
  if xt search --maxdepth 1 --onlyvisible --name "$name" >/dev/null; then
    key_to "$w" Return
  fi
  return 0
}

# A menu opened by a right click; its item at FRACTION (0 to 99) of its height is clicked.
choose_in_menu() {
  local fraction=$1 popup X Y WIDTH HEIGHT
  if ! popup=$(wait_popup 5); then
    log_command "  no menu"
    return 1
  fi
  eval "$(xt getwindowgeometry --shell "$popup")"
  xt mousemove $((X + WIDTH / 3)) $((Y + 6 + (HEIGHT - 12) * fraction / 100)) click 1
}

# The commands, each as often as it is drawn.
readonly kCommands=(
  play_pause play_pause play_pause play_pause buttons buttons buttons
  speed speed speed fast_speed fast_speed speed_list
  slider_keys slider_click slider_click timeline_click timeline_click timeline_drag
  step step step step exact_step exact_step
  timeline_zoom timeline_zoom timeline_pan timeline_whole
  events events panel_toggle
  motion_search motion_search next_motion
  storyboard storyboard_click storyboard_click storyboard_narrow
  bookmark bookmark bookmark_panel bookmark_jump bookmark_jump
  range_mark view_click view_double_click view_zoom view_zoom
  export_channel go_to_time shortcuts snapshot any_menu reopen_set
)

# Gives one command, its variant drawn at random; returns non-zero when it could not be given.
give_command() {
  local command=$1
  log_command "$command"
  case "$command" in
  play_pause) keys space ;;
  buttons)
    local names=(reverse stepback pause stepforward play stop play)
    pick ${#names[@]}
    log_command "  ${names[r]}"
    click_at "${kButtonX[${names[r]}]}" "$kButtonsY" || return 1
    # Stopped, most commands do nothing: it plays again soon, opened anew.
    if [ "${names[r]}" = stop ]; then
      between 2 15
      sleep "$((r / 10)).$((r % 10))"
      click_at "${kButtonX[play]}" "$kButtonsY"
    fi
    ;;
  speed)
    local key=plus
    pick 2; ((r == 0)) && key=minus
    between 1 3
    repeat_key "$key" "$r"
    ;;
  fast_speed)
    # Up from wherever it is to 16x and beyond: 64x and the fastest.
    between 4 8
    repeat_key plus "$r"
    ;;
  speed_list)
    click_at 327 $((kHeight - 22)) && pick 100 && choose_in_menu "$r"
    ;;
  slider_keys)
    local names=(Home End Prior Next Home End)
    pick 230; click_at $((25 + r)) "$kSliderY" || return 1
    pick ${#names[@]}
    keys "${names[r]}"
    ;;
  slider_click) pick 230; click_at $((25 + r)) "$kSliderY" ;;
  timeline_click) pick 770; click_at $((15 + r)) "$kTimelineY" ;;
  timeline_drag)
    local from to
    pick 770; from=$((15 + r)); pick 770; to=$((15 + r))
    drag "$from" "$kTimelineY" "$to" "$kTimelineY"
    ;;
  timeline_zoom)
    local button=4
    pick 2; ((r == 0)) && button=5
    between 1 3
    local notches=$r
    pick 770
    log_command "  wheel $button x$notches at $((15 + r)),$kTimelineY"
    xt mousemove --window "$main" $((15 + r)) "$kTimelineY" click --repeat "$notches" --delay 60 "$button"
    ;;
  timeline_pan)
    local from
    pick 600; from=$((100 + r))
    focus_main && xt keydown shift && drag "$from" "$kTimelineY" $((from - 150 + RANDOM % 300)) "$kTimelineY"
    xt keyup shift
    ;;
  timeline_whole) pick 770; double_click_at $((15 + r)) "$kTimelineY" ;;
  step)
    local names=(Left Right Right Left Right)
    pick ${#names[@]}; keys "${names[r]}"
    ;;
  exact_step)
    local names=(comma period shift+Left shift+Right period)
    pick ${#names[@]}; keys "${names[r]}"
    ;;
  events)
    local names=(ctrl+Right ctrl+Left alt+Right alt+Left e)
    pick ${#names[@]}; keys "${names[r]}"
    ;;
  panel_toggle)
    local names=(t m BackSpace)
    pick ${#names[@]}; keys "${names[r]}"
    ;;
  motion_search)
    # On the selected view (the first after a click on it): rectangles over its picture.
    click_at 100 90 && keys shift+m || return 1
    sleep 0.5
    local x1 y1
    between 40 120; x1=$r; between 60 120; y1=$r
    drag "$x1" "$y1" $((x1 + 40 + RANDOM % 80)) $((y1 + 30 + RANDOM % 60))
    ;;
  next_motion)
    local names=(ctrl+shift+Right ctrl+shift+Left)
    pick 2; keys "${names[r]}"
    ;;
  storyboard) keys b ;;
  storyboard_click)
    # Whatever stands beside the grid: the storyboard's pictures, the motion panel, the
    # events or the bookmarks, or the grid itself when none is shown.
    local x y
    between 510 790; x=$r; between 20 430; y=$r
    click_at "$x" "$y"
    ;;
  storyboard_narrow)
    local x y
    between 510 790; x=$r; between 200 430; y=$r
    double_click_at "$x" "$y"
    ;;
  bookmark)
    keys ctrl+b || return 1
    answer_dialog '^New bookmark$' "soak $commands"
    ;;
  bookmark_panel) keys ctrl+shift+b ;;
  bookmark_jump)
    local names=(ctrl+alt+Right ctrl+alt+Left)
    pick 2; keys "${names[r]}"
    ;;
  range_mark)
    local names=(i o bracketleft bracketright)
    pick ${#names[@]}; keys "${names[r]}"
    ;;
  view_click) pick 460; click_at $((15 + r)) $((30 + RANDOM % 380)) ;;
  view_double_click) double_click_at $((30 + RANDOM % 200)) $((40 + RANDOM % 150)) ;;
  view_zoom)
    local names=(ctrl+plus ctrl+minus 0 wheel)
    pick ${#names[@]}
    log_command "  ${names[r]}"
    if [ "${names[r]}" = wheel ]; then
      xt mousemove --window "$main" $((60 + RANDOM % 150)) $((60 + RANDOM % 120)) click $((4 + RANDOM % 2))
    else
      keys "${names[r]}"
    fi
    ;;
  export_channel)
    # The first view's menu, its third item; the proposed file, queued on the window's exports.
    click_at 100 100 3 && choose_in_menu 14 || return 1
    answer_dialog '^Export$' ""
    ;;
  go_to_time)
    keys ctrl+g || return 1
    answer_dialog '^Go to Time$' ""
    ;;
  shortcuts) keys F1 ;;
  snapshot)
    keys ctrl+s || return 1
    answer_dialog '^Save' "$work/out/snapshot-$commands.jpg"
    ;;
  any_menu)
    # A right click anywhere and any item: dialogs it opens are closed after.
    local x y
    between 10 790; x=$r; between 10 $((kHeight - 100)); y=$r
    click_at "$x" "$y" 3 && pick 100 && choose_in_menu "$r"
    ;;
  reopen_set)
    keys ctrl+shift+o || return 1
    answer_dialog '^Find Directory$' "$work/set"
    ;;
  esac
}

# Plays from near the start at normal speed: two screenshots 1.5 s apart must differ.
check_playback() {
  local label=$1 changed
  # Each try starts over: on a loaded machine the speed list may not have opened in time, and a
  # fast speed left on plays to the end of the set before the screenshots.
  for _ in 1 2 3 4 5; do
    close_dialogs
    # Normal speed from the list (keys may go to a panel's field): the third of its ten items.
    click_at 327 $((kHeight - 22)) && choose_in_menu 25
    # The first camera, which every recording has, at the top left whether one view was shown
    # alone or all (a double click swaps the two), selected and its whole picture shown.
    double_click_at 100 90 && click_at 100 90 && keys 0
    # The start of the set: a click gives the position slider the keys, Home takes it to its start.
    click_at 30 "$kSliderY" && keys Home
    click_at "${kButtonX[play]}" "$kButtonsY"
    sleep 1
    timeout 60 import -window "$main" "$work/shots/$label-a.png" || fail "hang: a screenshot took more than 60 s"
    sleep 1.5
    timeout 60 import -window "$main" "$work/shots/$label-b.png" || fail "hang: a screenshot took more than 60 s"
    # The left part of the window, panels aside (their text fields blink): the first camera's
    # picture, the timeline and the position slider.
    changed=$(compare -metric AE "$work/shots/$label-a.png" "$work/shots/$label-b.png" \
      -crop 465x$((kHeight - 55))+5+5 null: 2>&1 | cut -d. -f1)
    if [ "${changed:-0}" -gt 100 ] 2>/dev/null; then
      return 0
    fi
    check_player
  done
  fail "the pictures do not move while playing (see $work/shots/$label-*.png)"
}

# The player brought to one state for a reading of its memory (see the top): exports still
# being written are waited for (their files change), the set is opened anew, which frees the
# views and what was kept for the old one, and plays from its start; then the least of 20
# readings 0.5 s apart (the minute's own least is printed before).
settled_kb=""
settle() {
  local label=$1 i
  log_command "settle"
  close_dialogs
  for ((i = 0; i < 180; i++)); do
    [ -z "$(find "$work/out" -type f -newermt '3 seconds ago' 2>/dev/null | head -n 1)" ] && break
    sleep 1
  done
  give_or_count reopen_set
  close_dialogs
  check_player
  check_playback "$label"
  least_kb="" most_kb=""
  for ((i = 0; i < 20; i++)); do
    sleep 0.5
    note_memory
  done
  settled_kb=$least_kb
}

# Gives COMMAND; one that could not be given is counted as an error.
give_or_count() {
  if ! give_command "$1"; then
    errors=$((errors + 1))
    log_command "  (could not be given)"
  fi
}

# Gives COMMAND, closes what it left open, and pings the window every 5 s.
next_ping=0
one_command() {
  check_player
  commands=$((commands + 1))
  give_or_count "$1"
  [ -n "${KVR_SOAK_SHOTS:-}" ] && import -window root "$work/shots/command-$commands.png"
  close_dialogs
  between 1 5
  sleep "0.$r"
  note_memory
  if ((SECONDS >= next_ping)); then
    ping_window
    next_ping=$((SECONDS + 5))
  fi
}

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null; }

# The least and the most resident memory read since the last sample.
least_kb="" most_kb=""
note_memory() {
  local now
  now=$(rss_kb)
  [ -n "$now" ] || return 0
  if [ -z "$least_kb" ] || ((now < least_kb)); then least_kb=$now; fi
  if [ -z "$most_kb" ] || ((now > most_kb)); then most_kb=$now; fi
}

inside() {
  player=$1
  work=$2
  seconds=$3
  seed=$4
  cd "$work/out" || exit 1
  # The export dialog proposes the working folder, then HOME. A sanitizer's allocator gives
  # freed pages back to the system within a second, so that what it holds follows what is used.
  ASAN_OPTIONS="allocator_release_to_os_interval_ms=1000${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
    SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb "$player" "$work/set" >"$work/player.log" 2>&1 &
  pid=$!
  started=$SECONDS
  root=$(xt search --maxdepth 0 --name '')
  main=""
  for ((i = 0; i < 600; i++)); do
    main=$(xt search --maxdepth 1 --onlyvisible --name '^KVR Player' | head -n 1)
    [ -n "$main" ] && break
    check_player
    sleep 0.1
  done
  [ -n "$main" ] || fail "no window named KVR Player within 60 s"
  # At the bottom right, out of the way of the export panel. The controls take their places from
  # the bottom at the first resize the window sees; a slow start-up can miss one that comes while
  # the window is still being shown, so it is resized twice.
  xt windowsize --sync "$main" $((kWidth - 10)) $((kHeight - 10))
  sleep 0.5
  xt windowsize --sync "$main" "$kWidth" "$kHeight"
  xt windowmove --sync "$main" $((kScreenWidth - kWidth - 40)) $((kScreenHeight - kHeight - 44))
  sleep 1
  echo "player $pid, window $main, $seconds s of random commands"

  RANDOM=$((seed + 1))
  # First every command once, so that what the program sets up once (the motion index, the
  # storyboard's pictures, the file dialogs, the export's muxer) comes before memory is measured.
  local command
  for command in $(printf '%s\n' "${kCommands[@]}" | awk '!seen[$0]++'); do
    one_command "$command"
  done
  echo "every command given once in $((SECONDS - started)) s; $seconds s of random commands follow"

  # Memory is sampled once a minute, or three times in a shorter run; the baseline is settled at
  # the sample at 5 minutes in runs of 10 minutes or more, else at the one after the first third,
  # and the end is settled too.
  local interval=60 baseline_at
  ((seconds < 180)) && interval=$(((seconds + 2) / 3))
  ((interval < 1)) && interval=1
  baseline_at=$((seconds >= 600 ? 300 : seconds / 3))
  local begun=$SECONDS next_sample=$((SECONDS + interval))
  local baseline="" elapsed rss
  least_kb="" most_kb=""
  # The run ends with a sample.
  while :; do
    pick ${#kCommands[@]}
    one_command "${kCommands[r]}"
    if ((SECONDS >= next_sample)); then
      elapsed=$((next_sample - begun))
      check_player
      check_playback "at-$elapsed-s"
      note_memory
      echo "at $elapsed s: VmRSS least $least_kb kB (most $most_kb kB), $commands commands, $errors errors"
      if { [ -z "$baseline" ] && ((elapsed >= baseline_at)); } || ((elapsed >= seconds)) ||
        ((seconds >= 600 && elapsed % 300 == 0)); then
        # The time taken to settle is not counted in the run's random commands.
        local settle_began=$SECONDS
        settle "settled-at-$elapsed-s"
        rss=$settled_kb
        echo "at $elapsed s: settled VmRSS $rss kB"
        [ -n "$baseline" ] || baseline="$elapsed:$rss"
        begun=$((begun + SECONDS - settle_began))
        next_sample=$((next_sample + SECONDS - settle_began))
      fi
      least_kb="" most_kb=""
      ((elapsed >= seconds)) && break
      next_sample=$((next_sample + interval))
      # Exports and snapshots done by now make room for the next.
      find "$work/out" -type f -mmin +2 -delete
    fi
  done
  check_player
  ping_window
  local growth
  growth=$(awk -v from="${baseline#*:}" -v to="$rss" 'BEGIN { printf "%.1f", (to - from) * 100 / from }')
  echo "resident memory settled (exports written, the set opened anew, playing from its start) from ${baseline#*:} kB (at ${baseline%%:*} s) to $rss kB at the end: ${growth} %" \
    "$([ "${KVR_SOAK_MEMORY:-}" = report ] && echo "(reported, not judged)")"

  # Closing: an export still running asks first; the answer is yes, which cancels it.
  close_dialogs
  python3 "$here/x11_close.py" "$main" || fail "could not ask the window to close"
  local question
  for ((i = 0; i < 1200; i++)); do
    player_alive || break
    if ((i % 10 == 9)) && question=$(wait_popup 0); then
      key_to "$question" alt+y
    fi
    sleep 0.1
  done
  player_alive && fail "the player is still running 120 s after its window was closed"
  wait "$pid"
  local status=$?
  if show_sanitizer_report; then
    echo "FAIL: sanitizer report"
    exit 1
  fi
  [ "$status" -eq 0 ] || fail "the player ended with status $status after its window was closed"
  echo "soak: seed $seed, $elapsed s, $commands commands, $errors errors, no sanitizer report"
  if [ "${KVR_SOAK_MEMORY:-}" != report ] &&
    awk -v g="$growth" -v most="$kGrowthPercent" 'BEGIN { exit !(g > most) }'; then
    echo "FAIL: resident memory grew ${growth} % (more than $kGrowthPercent %)"
    exit 1
  fi
  echo "passed"
}

if [ "${1:-}" = "--inside" ]; then
  shift
  inside "$@"
  exit
fi
outside "$@"
