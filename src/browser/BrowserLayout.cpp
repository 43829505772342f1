/*
 * Gives out the panel's width and height piece by piece, each piece capped by what is left, so no
 * rectangle gets a negative size.
 */
#include "browser/BrowserLayout.h"

namespace zuv
{
BrowserLayout BrowserLayout::of (int W, int H)
{
    using juce::jmax;
    using juce::jmin;

    BrowserLayout l;
    const int iw = jmax (W - 16, 0), ih = jmax (H - 16, 0);
    const int t = jmin (ih, 28); // the top bar
    const int r = ih - t;        // below it
    const int L = jmin (iw, 210);

    l.addFolderButton = { 8, 8 + r, L / 2, t };
    l.newPlaylistButton = { 8 + L / 2, 8 + r, L - L / 2, t };
    l.sidebar = { 8, 8, L, r >= 5 ? r - 4 : 0 };

    const int g = jmin (iw - L, 8);
    const int R = iw - L - g;
    const int x0 = 8 + L + g;
    const int T = jmin (R, 220); // the title's place: painted, no child

    const int b = jmin (R - T, 80);
    l.loadBButton = { 8 + iw - b, 8, b, t };

    int q = R - T - b;
    q -= jmin (q, 4);
    const int a = jmin (q, 80);
    l.loadAButton = { x0 + T + q - a, 8, a, t };

    int s = q - a;
    s -= jmin (s, 10);
    const int w = jmin (s / 2, 300);
    l.searchBox = { x0 + T + s - w, 8, w, t };
    l.status = { x0 + T, 8, (s - w) - jmin (s - w, 10), t };

    const int v = jmin (r, 6);
    l.table = { x0, 8 + t + v, R, r - v };
    return l;
}
} // namespace zuv
