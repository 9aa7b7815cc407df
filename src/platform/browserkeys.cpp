// Keys typed into the shown page (sendKey, sendText), played by a script inside the page as a browser
// acts on each.
#include "platform/browser.h"
#include "platform/browserdetail.h"

namespace bm {

namespace browser_detail {

// The keyboard of the page, played inside the page itself. Key events handed to the engine's
// widget reach the page only once the engine has heard of the focus, and that news travels apart
// from the keys: a TAB that overtakes it leaves the page and moves the focus to the next widget of
// the window, and the characters after it type into nothing. Played here, every key acts on the
// page's own focused element, in order, whatever window holds the system's focus.
//
// What each key does is what a browser does with it:
// - TAB and shift+TAB move the focus along the page's TAB order: in each tree (the document, an
//   open shadow tree at its host's place) positive tabindex values first in ascending order, then
//   the other focusable elements (editing hosts too) in tree order; hidden (also by visibility),
//   disabled (also by a disabled fieldset), inert and tabindex="-1" elements are passed over, and a
//   radio group is one stop (its checked button, or the first one met when none is). A stop that
//   refuses the focus is passed over too: the focus never stays where it was, or the next text
//   would go into the box just left. TAB starts from the focused element; when the page took the
//   focus away (blurred or removed the element) from where that element was, as a browser
//   remembers it; from an element outside the order at the next stop in tree order. From the
//   document itself the first TAB goes to the first element; past the last the focus leaves the
//   page, and the next TAB starts at the top again. A text box reached by TAB has its text
//   selected, so typing replaces it. A page without the system's focus hears blur/focusout and
//   focus/focusin from the keyboard, as it would with the focus (a box writable once focused).
// - Characters go into the focused text box at its selection (its maximum length honoured), as
//   typing does; into nothing when the focus is not in a box that takes text.
// - ENTER activates a focused link or button; in a text box of a form it sends the form through its
//   first submit button (not when that is disabled), or directly when the box is the form's only
//   text field; in a multi-line box it starts a new line.
// Each key raises keydown and keyup on the focused element, a character and ENTER keypress between
// them, with the key codes pages read; a page that cancels keydown or keypress keeps the key from
// acting, as it would with a real one. A value typed into a box raises "input"
// per character and "change" when the focus leaves it or ENTER sends its form.
const char* const kPageKeyboard = R"JS(
(function (a) {
  var kind = a[0], text = a[1], doc = document;
  if (!doc || !doc.documentElement) return false;
  // The element the keys act on: the focused one, inside open shadow trees too.
  function focused() {
    var e = doc.activeElement;
    if (!e || e === doc.body || e === doc.documentElement) return null;
    while (e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;
    return e;
  }
  // Where the next TAB starts, as a browser keeps it: the element that last had the focus, or the
  // place where it was once the page took it out of the document (a live range collapses there).
  // Noted at each key and whenever the page reports a focus (it does not while it is in the
  // background).
  var state = doc.bmKeyboard;
  function remember(e) {
    var r = doc.createRange();
    try { r.selectNode(e); state.start = r; } catch (x) { state.start = null; }
  }
  if (!state) {
    state = doc.bmKeyboard = {start: null};
    doc.addEventListener('focusin', function (ev) {
      var t = ev.composedPath()[0];
      if (t instanceof Element) remember(t);
    }, true);
  }
  if (focused()) remember(focused());
  function takesText(e) {
    if (!e || e.readOnly || (e.matches && e.matches(':disabled'))) return false;
    if (e.isContentEditable || e.tagName === 'TEXTAREA') return true;
    if (e.tagName !== 'INPUT') return false;
    return ['text', 'password', 'search', 'tel', 'url', 'email', 'number']
        .indexOf((e.type || 'text').toLowerCase()) >= 0;
  }
  function editingHost(e) {
    return e.isContentEditable && !(e.parentElement && e.parentElement.isContentEditable);
  }
  // The tabindex the TAB order reads: a valid attribute's number; else 0 for what takes the focus
  // by itself (controls, links, editing hosts) and -1 for the rest.
  function tabIndexOf(e) {
    if (e.tabIndex >= 0) return e.tabIndex;
    if (editingHost(e) && !/^\s*[-+]?\d/.test(e.getAttribute('tabindex') || '')) return 0;
    return e.tabIndex;
  }
  function shown(e) {
    if (typeof e.checkVisibility === 'function' && !e.checkVisibility({visibilityProperty: true})) return false;
    return e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible';
  }
  // A radio button is a stop when it is checked or none of its group is, and never next to
  // another one of the group that has the focus: TAB enters a group once and leaves it.
  function radioStop(e, cur) {
    if (e.tagName !== 'INPUT' || e.type !== 'radio') return true;
    if (cur && cur !== e && cur.tagName === 'INPUT' && cur.type === 'radio' && cur.name === e.name
        && cur.form === e.form && cur.getRootNode() === e.getRootNode()) return false;
    if (e.checked || !e.name) return true;
    return !Array.prototype.some.call(e.getRootNode().querySelectorAll('input[type=radio]'), function (r) {
      return r.checked && r.name === e.name && r.form === e.form;
    });
  }
  function stop(e, cur) {
    return !(e.matches(':disabled')) && !(e.tagName === 'INPUT' && e.type === 'hidden')
        && !e.closest('[inert]') && shown(e) && radioStop(e, cur);
  }
  // The TAB order: in each tree (the document, an open shadow tree, a slot's content) positive
  // tabindex values first in ascending order, then tabindex 0 in tree order; a shadow tree's order
  // sits where its host is. `all` is every element in that flattened tree order.
  function tabOrder(cur) {
    var all = [];
    function kids(node) {
      if (node.tagName === 'SLOT') {
        var assigned = node.assignedElements({flatten: true});
        if (assigned.length) return assigned;
      }
      return Array.prototype.slice.call(node.children);
    }
    function walk(node, items) {
      kids(node).forEach(function (c) {
        all.push(c);
        var tab = tabIndexOf(c);
        if (c.shadowRoot) {
          if (tab < 0 && c.hasAttribute('tabindex')) return;
          items.push({el: c, tab: Math.max(tab, 0), stop: tab >= 0 && stop(c, cur), inner: scope(c.shadowRoot)});
        } else if (c.tagName === 'SLOT') {
          items.push({el: c, tab: 0, stop: false, inner: scope(c)});
        } else {
          if (tab >= 0) items.push({el: c, tab: tab, stop: stop(c, cur), inner: []});
          walk(c, items);
        }
      });
    }
    function scope(root) {
      var items = [];
      walk(root, items);
      var first = items.filter(function (i) { return i.tab > 0; });
      first.sort(function (x, y) { return x.tab - y.tab; });
      var out = [];
      first.concat(items.filter(function (i) { return i.tab === 0; })).forEach(function (i) {
        if (i.stop) out.push(i.el);
        out.push.apply(out, i.inner);
      });
      return out;
    }
    var order = scope(doc);
    return {all: all, order: order};
  }
  // A key event as a keyboard raises it, with the legacy codes pages still read: keydown and keyup
  // carry the key's code (9 TAB, 13 ENTER, a letter's capital, a digit's own), keypress the
  // character's.
  function raise(type, key, shift) {
    var target = focused() || doc.body || doc.documentElement;
    var named = {Tab: 9, Enter: 13}[key], point = key.codePointAt(0), code = 0;
    if (type === 'keypress') code = named === 13 ? 13 : point;
    else if (named) code = named;
    else if (/^[a-z0-9 ]$/i.test(key)) code = key.toUpperCase().charCodeAt(0);
    return target.dispatchEvent(new KeyboardEvent(type, {key: key, code: named ? key : '', shiftKey: !!shift,
        keyCode: code, charCode: type === 'keypress' ? code : 0, which: code,
        bubbles: true, cancelable: true, composed: true}));
  }
  var typedIn = 'bmTypedSinceFocus';
  function commit(e) {
    if (e && e[typedIn]) {
      e[typedIn] = false;
      e.dispatchEvent(new Event('change', {bubbles: true}));
    }
  }
  function insert(e, ch) {
    if (doc.execCommand('insertText', false, ch)) return;
    if (e.isContentEditable) return;
    var value = e.value, from = value.length, to = value.length;
    try { if (e.selectionStart !== null) { from = e.selectionStart; to = e.selectionEnd; } } catch (x) {}
    if (e.maxLength >= 0 && value.length - (to - from) + ch.length > e.maxLength) return;
    try { e.setRangeText(ch, from, to, 'end'); } catch (x) { e.value = value + ch; }
    e.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: ch, bubbles: true}));
  }
  // Where in the order the next stop is looked for: the index of the first candidate in the
  // direction of travel.
  function firstIndex(back, cur, t) {
    var order = t.order, at = cur ? order.indexOf(cur) : -1;
    if (at >= 0) return back ? at - 1 : at + 1;
    var stops = new Set(order), found = null, i;
    var pos = cur ? t.all.indexOf(cur) : -1;
    if (pos >= 0) {
      // From an element outside the order: the next (or previous) stop in tree order.
      if (back) { for (i = pos - 1; i >= 0 && !found; --i) if (stops.has(t.all[i])) found = t.all[i]; }
      else { for (i = pos + 1; i < t.all.length && !found; ++i) if (stops.has(t.all[i])) found = t.all[i]; }
      return found ? order.indexOf(found) : (back ? -1 : order.length);
    }
    var r = state.start;
    if (r && r.startContainer && r.startContainer.isConnected) {
      // The focused element was taken out: the stops after (or before) the place it was.
      var side = function (e) { try { return r.comparePoint(e, 0); } catch (x) { return 0; } };
      if (back) { for (i = order.length - 1; i >= 0; --i) if (side(order[i]) < 0) return i; return -1; }
      for (i = 0; i < order.length; ++i) if (side(order[i]) > 0) return i;
      return order.length;
    }
    return back ? order.length - 1 : 0;
  }
  // A page in the background (its view without the system's focus, as the pane often is while
  // the keys are played) moves its focus without telling anyone; the page hears what it would hear
  // with the focus: blur and focusout on the element left, focus and focusin on the one reached.
  function tellMoved(from, to) {
    if (from) {
      from.dispatchEvent(new FocusEvent('blur', {relatedTarget: to, composed: true}));
      from.dispatchEvent(new FocusEvent('focusout', {relatedTarget: to, bubbles: true, composed: true}));
    }
    if (to) {
      to.dispatchEvent(new FocusEvent('focus', {relatedTarget: from, composed: true}));
      to.dispatchEvent(new FocusEvent('focusin', {relatedTarget: from, bubbles: true, composed: true}));
    }
  }
  if (kind === 'tab' || kind === 'backtab') {
    var back = kind === 'backtab';
    if (raise('keydown', 'Tab', back)) {
      var heard = doc.hasFocus();
      var cur = focused(), start = cur;
      if (!start && state.start && state.start.startContainer.isConnected && !state.start.collapsed) {
        var held = state.start.startContainer.childNodes[state.start.startOffset];
        if (held instanceof Element) start = held;
      }
      var t = tabOrder(start), moved = null;
      commit(cur);
      // The next stop that takes the focus; one that refuses it (not focusable after all) is
      // passed over as the browser passes it over.
      for (var i = firstIndex(back, start, t); i >= 0 && i < t.order.length && !moved; i += back ? -1 : 1) {
        var next = t.order[i], got = false;
        var mark = function () { got = true; };
        next.addEventListener('focus', mark, true);
        next.focus();
        next.removeEventListener('focus', mark, true);
        if (got || focused() === next) moved = next;
      }
      if (moved) {
        if (!heard && focused() === moved) tellMoved(cur, moved);
        if (focused() === moved && moved.tagName === 'INPUT' && takesText(moved)) {
          try { moved.select(); } catch (x) {}
        }
      } else {
        // Past the last stop the focus leaves the page; the next TAB comes back in at the top.
        if (cur && cur.blur) cur.blur();
        if (!heard && cur) tellMoved(cur, null);
        state.start = null;
      }
    }
    raise('keyup', 'Tab', back);
    if (focused()) remember(focused());
    return true;
  }
  if (kind === 'enter') {
    var e = focused();
    if (raise('keydown', 'Enter') && raise('keypress', 'Enter')) {
      var tag = e ? e.tagName : '', type = e ? (e.type || '').toLowerCase() : '';
      if (tag === 'A' || tag === 'AREA' || tag === 'BUTTON' || tag === 'SUMMARY'
          || (tag === 'INPUT' && ['submit', 'image', 'reset', 'button'].indexOf(type) >= 0)) {
        e.click();
      } else if (e && (tag === 'TEXTAREA' || e.isContentEditable) && takesText(e)) {
        doc.execCommand('insertLineBreak');
      } else if (e && tag === 'INPUT' && e.form) {
        var form = e.form, fields = Array.prototype.slice.call(form.elements);
        commit(e);
        var button = fields.filter(function (f) {
          var t = (f.type || '').toLowerCase();
          return (f.tagName === 'BUTTON' && t === 'submit') || (f.tagName === 'INPUT' && (t === 'submit' || t === 'image'));
        })[0];
        if (button) {
          if (!button.matches(':disabled')) button.click();
        } else if (fields.filter(function (f) { return f.tagName === 'INPUT' && takesText(f); }).length === 1) {
          if (form.requestSubmit) form.requestSubmit(); else form.submit();
        }
      }
    }
    raise('keyup', 'Enter');
    if (focused()) remember(focused());
    return true;
  }
  Array.from(text).forEach(function (ch) {
    if (raise('keydown', ch) && raise('keypress', ch)) {
      var e = focused();
      if (takesText(e)) {
        insert(e, ch);
        e[typedIn] = true;
      }
    }
    raise('keyup', ch);
  });
  if (focused()) remember(focused());
  return true;
})(%1)
)JS";

bool playKey(Browser& browser, const QString& kind, const QString& text)
{
    return browser
        .runScript(QString::fromLatin1(kPageKeyboard).arg(jsonArguments({kind, text})))
        .toBool();
}

} // namespace browser_detail

namespace bd = browser_detail;

bool Browser::sendKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && modifiers.testFlag(Qt::ShiftModifier)))
        return bd::playKey(*this, QStringLiteral("backtab"), QString());
    if (key == Qt::Key_Tab)
        return bd::playKey(*this, QStringLiteral("tab"), QString());
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return bd::playKey(*this, QStringLiteral("enter"), QString());
    return false;
}

bool Browser::sendText(const QString& text)
{
    return bd::playKey(*this, QStringLiteral("text"), text);
}

} // namespace bm
