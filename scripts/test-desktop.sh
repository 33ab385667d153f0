#!/usr/bin/env bash
# Runs one command inside a throw-away desktop: Xvfb with two monitors of
# different sizes side by side, openbox without key bindings (or metacity,
# xfwm4, icewm, fluxbox or i3 when VELLUMARK_WM names it), PulseAudio with
# a null sink and a sine-wave source, a D-Bus session bus that sees only the
# services the tests start, and on request a
# system tray host. HOME and every XDG folder point into a temporary
# directory, so nothing touches the real home. Everything is torn down when
# the command ends, whatever its result.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/vellumark-desktop.XXXXXX")"
chmod 700 "$work"
pids=()
cleanup() {
  local rc=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT INT TERM

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_PICTURES_DIR="$HOME/Pictures"
export XDG_DESKTOP_DIR="$HOME/Desktop"
export TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
         "$XDG_RUNTIME_DIR" "$XDG_PICTURES_DIR" "$XDG_DESKTOP_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/user-dirs.dirs" <<DIRS
XDG_PICTURES_DIR="\$HOME/Pictures"
XDG_DESKTOP_DIR="\$HOME/Desktop"
DIRS
# The program's release notes count as read, as after a first run: the
# what's-new sheet comes up only in the tests about it (which take this record
# back), never over what the other tests drive.
version="$(sed -n 's/^project(Vellumark VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
mkdir -p "$XDG_CONFIG_HOME/vellumark"
printf '[General]\nvellumark.whatsNew.lastSeenMarketingVersion=%s\n' "$version" \
  > "$XDG_CONFIG_HOME/vellumark/vellumark.conf"
unset SESSION_MANAGER WAYLAND_DISPLAY

# Two monitors: 1920x1080 on the left (primary), 1280x1024 on the right; or,
# with VELLUMARK_MONITORS=left or above, the second one left of or above the
# primary. Whatever their places, the primary is VM-LEFT and the second
# VM-RIGHT.
case "${VELLUMARK_MONITORS:-right}" in
  right) primary_at=+0+0; second_at=+1920+0; screen_size=3200x1080 ;;
  left) primary_at=+1280+0; second_at=+0+0; screen_size=3200x1080 ;;
  above) primary_at=+0+1024; second_at=+0+0; screen_size=1920x2104 ;;
  *) echo "test-desktop: VELLUMARK_MONITORS is right, left or above" >&2; exit 2 ;;
esac
primary_monitor="1920/508x1080/286$primary_at"
: "${VELLUMARK_SCREEN:=$screen_size}"
# Xvfb picks a free display itself (-displayfd); desktops starting at the
# same moment can still race for one, so a failed start is retried. It takes
# up to 1024 clients: the switcher's tests open hundreds of programs, as a
# user's desktop may (a default server refuses the 256th).
start_xvfb() {
  local fifo="$work/displayfd"
  rm -f "$fifo"; mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${VELLUMARK_SCREEN}x24" -noreset -nolisten tcp -maxclients 1024 \
       +extension RANDR +extension Composite +extension XTEST \
       3>"$fifo" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  display=""
  read -r -t 10 display <"$fifo" || true
  [ -n "$display" ] && kill -0 "$xvfb_pid" 2>/dev/null
}
display=""
for attempt in 1 2 3 4 5; do
  if start_xvfb; then pids+=("$xvfb_pid"); break; fi
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null
  display=""
  sleep "0.$((RANDOM % 9 + 1))"
done
if [ -z "$display" ]; then
  echo "test-desktop: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$display"

xrandr --setmonitor "*VM-LEFT" "$primary_monitor" screen >/dev/null 2>&1 || \
  { echo "test-desktop: xrandr --setmonitor failed" >&2; exit 1; }
xrandr --setmonitor VM-RIGHT "1280/338x1024/271$second_at" none >/dev/null 2>&1
xrandr --output screen --primary >/dev/null 2>&1 || true

# D-Bus session bus of its own: it activates services only from an empty
# folder of this desktop, never the machine's (a notification daemon or any
# other service installed on the machine stays out of the tests' way), so the
# bus carries exactly the services the tests start.
mkdir -p "$work/dbus-services"
cat > "$work/dbus-session.conf" <<DBUSCONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$XDG_RUNTIME_DIR</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/dbus-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
DBUSCONF
dbus_started="$(dbus-daemon --config-file="$work/dbus-session.conf" --fork --print-address=1 --print-pid=1)" || \
  { echo "test-desktop: dbus-daemon did not start" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS="$(printf '%s\n' "$dbus_started" | sed -n 1p)"
DBUS_SESSION_BUS_PID="$(printf '%s\n' "$dbus_started" | sed -n 2p)"
export DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID
pids+=("$DBUS_SESSION_BUS_PID")

# PulseAudio: no system config, a null sink and a 440 Hz sine source.
mkdir -p "$XDG_CONFIG_HOME/pulse"
cat > "$work/pulse.pa" <<PA
load-module module-native-protocol-unix
load-module module-null-sink sink_name=vellumark_null sink_properties=device.description=NullSink
load-module module-sine-source source_name=vellumark_sine frequency=440
set-default-sink vellumark_null
set-default-source vellumark_sine
load-module module-always-sink
PA
pulseaudio -n -F "$work/pulse.pa" --exit-idle-time=-1 --daemonize=no \
           --disallow-exit --log-target=file:"$work/pulse.log" &
pids+=($!)
for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

# The window manager: openbox unless VELLUMARK_WM names another one users
# run. The desktop is ready once the window manager has announced itself
# (_NET_SUPPORTING_WM_CHECK names a window that exists).
wm="${VELLUMARK_WM:-openbox}"
case "$wm" in
  openbox)
    openbox --config-file "$root/tests/env/openbox-rc.xml" >"$work/wm.log" 2>&1 &
    ;;
  metacity)
    # Its settings are GSettings in a key file inside the throw-away home.
    # Its own edge tiling is off, as openbox runs without key bindings: the
    # tests drive the snapping of ours. The compositor is on, as users run
    # it: its frames then carry invisible borders and room for shadows.
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
    cat > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<KEYFILE
[org/gnome/metacity]
edge-tiling=false
KEYFILE
    GSETTINGS_BACKEND=keyfile metacity --sm-disable --compositor=xrender >"$work/wm.log" 2>&1 &
    ;;
  fluxbox)
    # Its defaults, as a new user has them (it writes them into the
    # throw-away home): among them workspace warping, which takes a window
    # dragged past the screen's edge to the next workspace.
    # It can hang in its handler of the signal that ends it: ended for good.
    (
      fluxbox -log "$work/fluxbox.log" >"$work/wm.log" 2>&1 &
      fluxbox_pid=$!
      trap 'kill -KILL "$fluxbox_pid" 2>/dev/null' TERM
      wait "$fluxbox_pid"
    ) &
    ;;
  i3)
    # A tiling window manager that declares no frame extents. Windows are
    # tiled, except those whose title holds "floating", as a user's rule
    # makes some windows float.
    cat > "$work/i3.config" <<I3CONFIG
# i3 config file (v4)
font pango:DejaVu Sans 8
for_window [title="floating"] floating enable
I3CONFIG
    i3 -c "$work/i3.config" >"$work/wm.log" 2>&1 &
    ;;
  xfwm4)
    # Its settings would come from xfconfd over the session bus, which this
    # desktop's bus does not activate: xfwm4 then reads its defaults and the
    # rc file below, in the throw-away home. Its own tiling on drag and
    # workspace wrapping at the screen's edges are off, as openbox runs
    # without key bindings: the tests drive the snapping of ours. The
    # compositor is on, as users run it, drawing without waiting for vblank
    # (Xvfb has none).
    # xfwm4 learns the monitors through GTK, which counts a monitor only
    # with an output of its own, and Xvfb has one output: xfwm4 would see
    # the primary alone and keep every window inside it. So neither monitor
    # holds the output and it is switched off; xfwm4 then sees one screen
    # across both, while programs that read the monitors themselves (ours)
    # still see two, the primary marked so.
    xrandr --delmonitor VM-LEFT >/dev/null 2>&1
    xrandr --setmonitor "*VM-LEFT" "$primary_monitor" none >/dev/null 2>&1
    xrandr --output screen --off >/dev/null 2>&1
    mkdir -p "$XDG_CONFIG_HOME/xfce4/xfwm4"
    cat > "$XDG_CONFIG_HOME/xfce4/xfwm4/xfwm4rc" <<XFWMRC
tile_on_move=false
wrap_windows=false
XFWMRC
    xfwm4 --compositor=on --vblank=off >"$work/wm.log" 2>&1 &
    ;;
  icewm)
    # Its own defaults, as a new user has them: the Windows keys are its
    # (they open its menu and window list).
    icewm >"$work/wm.log" 2>&1 &
    ;;
  *)
    echo "test-desktop: unknown window manager '$wm' (openbox, metacity, xfwm4, icewm, fluxbox or i3)" >&2; exit 2
    ;;
esac
wm_pid=$!
pids+=("$wm_pid")
wm_ready=0
for _ in $(seq 1 100); do
  check="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')"
  if [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; then wm_ready=1; break; fi
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$wm_ready" != 1 ]; then
  echo "test-desktop: $wm did not start" >&2; cat "$work/wm.log" >&2; exit 1
fi
export VELLUMARK_WM="$wm"

# A system tray host (XEmbed), only for the tests that ask for one with
# VELLUMARK_TEST_TRAY=1: every other test runs without a tray.
if [ "${VELLUMARK_TEST_TRAY:-0}" = 1 ]; then
  wmdocker >"$work/tray.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Docker"' && break
    sleep 0.1
  done
fi

export VELLUMARK_TEST_DESKTOP=1
"$@"
