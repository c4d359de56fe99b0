/*
 * Shows a page's script dialog as a popover parented to its web view and answers the page exactly
 * once. show() builds an OpenDialog record holding the referenced WebKitScriptDialog, the view,
 * the popover and a prompt's entry; the popover's object data owns that record. Buttons, Enter,
 * Escape and the popover's "closed" signal all go through answer(), which answers the page through
 * answerPage() and then detaches the popover on idle. The web view keeps its open popover under a
 * key, so a second dialog for the same view is refused and cancelFor() can find the one to cancel.
 */
#include "WebKitGTK/PageScriptDialog.h"

#include "Foundation/Console.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Desktop {

namespace {

// Object-data key on the web view that points at its open popover; show() sets it, answer() clears
// it and cancelFor() reads it.
constexpr const char* s_openDialogKey = "quillscope-page-script-dialog";
// Room left between the dialog and the web view's edges, in pixels.
constexpr int s_sideMargin = 12;
// Widest content width in pixels, so even a wide web view gets a dialog no wider than this.
constexpr int s_widestDialog = 340;
// The popover's border and padding, both sides (the style below).
constexpr int s_dialogFrame = 2 * (1 + 12);

// Everything one open dialog needs to answer its page. The popover's object data owns it, and it
// is freed when the popover is finalized.
struct OpenDialog {
    WebKitScriptDialog* dialog { nullptr }; // our reference until answered
    GtkWidget* webView { nullptr };
    GtkWidget* popover { nullptr };
    // Set only for prompts; while it is null, answerPage sets no text.
    GtkWidget* entry { nullptr };
};

// The host of the page that asks: the page speaks, not the app.
std::string askingSite(WebKitWebView* webView)
{
    // A page with no address, an address GLib cannot parse, or one without a host (such as
    // about:blank) falls back to the generic title.
    const char* uri = webkit_web_view_get_uri(webView);
    std::string site;
    if (uri) {
        if (GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr)) {
            if (const char* host = g_uri_get_host(parsed))
                site = host;
            g_uri_unref(parsed);
        }
    }
    return site.empty() ? std::string("This page") : site;
}

void detach(GtkWidget* popover)
{
    // Unparents only while the popover still has a parent, so the idle detach after cancelFor's
    // own detach does nothing.
    if (gtk_widget_get_parent(popover))
        gtk_widget_unparent(popover);
}

// The page gets its answer once.
bool answerPage(OpenDialog& open, bool accepted)
{
    // A second call finds the dialog null and returns false, which tells answer() to stop; this
    // happens with the "closed" signal after a button, or the destroy notify after an answer.
    if (!open.dialog)
        return false;
    // The pointer is cleared before answering, so any re-entry from the calls below sees the
    // dialog as already answered.
    WebKitScriptDialog* dialog = std::exchange(open.dialog, nullptr);
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        // A prompt that is not accepted gets no text set; an accepted one gets the entry's text,
        // even when that text is empty.
        if (accepted && open.entry)
            webkit_script_dialog_prompt_set_text(dialog, gtk_editable_get_text(GTK_EDITABLE(open.entry)));
        break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        break;
    }
    // Closing hands the answer to the page, and the unref drops the reference taken in show().
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
    return true;
}

// The popover leaves its web view after the signal that answered has returned.
void answer(OpenDialog& open, bool accepted)
{
    // Buttons, Enter in the entry, the "closed" signal and cancelFor all call this; only the call
    // that actually answers the page goes on.
    if (!answerPage(open, accepted))
        return;
    // The key is cleared only while it still names this popover, so it never erases a newer
    // dialog's entry.
    if (g_object_get_data(G_OBJECT(open.webView), s_openDialogKey) == open.popover)
        g_object_set_data(G_OBJECT(open.webView), s_openDialogKey, nullptr);
    // Popping down emits "closed", and that handler's answer() call stops at answerPage.
    gtk_popover_popdown(GTK_POPOVER(open.popover));
    // The idle source holds its own reference on the popover and releases it with g_object_unref
    // when the source is removed, so the popover still exists when detach runs.
    g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer popover) -> gboolean {
        detach(GTK_WIDGET(popover));
        return G_SOURCE_REMOVE;
    }, g_object_ref(open.popover), g_object_unref);
}

// The dialog draws no shadow: without a compositor (plain X servers) a
// popover's shadow is drawn as an opaque band around it, past the web view.
void installStyle()
{
    // The provider is added to the default display only once per process; later calls return here.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
        "popover.quillscope-page-dialog > contents {"
        "  box-shadow: none; border: 1px solid alpha(black, 0.3); border-radius: 12px; padding: 12px; }", -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider),
        GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The display keeps its own reference to the provider.
    g_object_unref(provider);
}

// Wrapped to the dialog's width: asks for no more width than `width`, so the
// dialog is never widened by its text; at most `lines` lines, ended by "…".
GtkWidget* wrappedLabel(const std::string& text, int width, int lines, const char* cssClass)
{
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_lines(GTK_LABEL(label), lines);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    if (cssClass)
        gtk_widget_add_css_class(label, cssClass);
    PangoFontMetrics* metrics = pango_context_get_metrics(gtk_widget_get_pango_context(label), nullptr, nullptr);
    // Characters allowed come from the font's approximate character width: a width of 340 with
    // 8-pixel characters gives 340/8 - 1 = 41. charWidth is at least 1, so the division is always
    // defined.
    int charWidth = std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(metrics)));
    pango_font_metrics_unref(metrics);
    gtk_label_set_max_width_chars(GTK_LABEL(label), std::max(1, width / charWidth - 1));
    return label;
}

GtkWidget* answerButton(const char* title, OpenDialog* open, bool accepts)
{
    GtkWidget* button = gtk_button_new_with_label(title);
    gtk_widget_set_hexpand(button, TRUE);
    // Each button stores its own answer as 1 or 0. The click handler compares that pointer with
    // null, so 0 reads as false.
    g_object_set_data(G_OBJECT(button), "quillscope-accepts", GINT_TO_POINTER(accepts ? 1 : 0));
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer data) {
        answer(*static_cast<OpenDialog*>(data), g_object_get_data(G_OBJECT(button), "quillscope-accepts") != nullptr);
    }), open);
    return button;
}

void answerAtOnce(WebKitScriptDialog* dialog)
{
    // As cancelled: confirm false, prompt null.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM
        || webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
}

} // namespace

// Always returns true, so the engine never shows its own dialog, even when the page is answered at
// once.
bool PageScriptDialog::show(WebKitWebView* webView, WebKitScriptDialog* dialog)
{
    GtkWidget* view = GTK_WIDGET(webView);
    int width = gtk_widget_get_width(view);
    int height = gtk_widget_get_height(view);
    // A view that already shows a dialog is treated like one that is off screen: the new dialog is
    // answered as cancelled at once.
    if (!gtk_widget_get_mapped(view) || width <= 0 || height <= 0 || g_object_get_data(G_OBJECT(view), s_openDialogKey)) {
        Foundation::systemLog("WebKitGTK: a page's dialog was answered as cancelled: its web view is not on screen");
        answerAtOnce(dialog);
        return true;
    }

    auto type = webkit_script_dialog_get_dialog_type(dialog);
    auto* open = new OpenDialog;
    // The reference keeps the dialog alive after the signal returns, so the page waits for the
    // answer; answerPage drops it.
    open->dialog = webkit_script_dialog_ref(dialog);
    open->webView = view;

    GtkWidget* popover = gtk_popover_new();
    open->popover = popover;
    // The destroy notify answers the page as cancelled if nothing else has, then frees the record.
    // A popover that goes away with its web view therefore never leaves the page waiting.
    g_object_set_data_full(G_OBJECT(popover), "quillscope-open-dialog", open, [](gpointer data) {
        auto* open = static_cast<OpenDialog*>(data);
        answerPage(*open, false);
        delete open;
    });
    gtk_widget_add_css_class(popover, "quillscope-page-dialog");
    gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
    // With autohide, a click outside closes the popover, and the "closed" handler below turns that
    // into a cancel.
    gtk_popover_set_autohide(GTK_POPOVER(popover), TRUE);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);

    installStyle();
    // The content's width: the popover's frame comes around it.
    int dialogWidth = std::max(1, std::min(s_widestDialog, width - 2 * s_sideMargin - s_dialogFrame));
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    gtk_widget_set_size_request(box, dialogWidth, -1);

    GtkWidget* titleLabel = wrappedLabel(askingSite(webView), dialogWidth, 2, "heading");
    gtk_box_append(GTK_BOX(box), titleLabel);
    // A long message is cut off where half the view's height is used.
    const char* message = webkit_script_dialog_get_message(dialog);
    PangoFontMetrics* metrics = pango_context_get_metrics(gtk_widget_get_pango_context(box), nullptr, nullptr);
    int lineHeight = std::max(1, PANGO_PIXELS(pango_font_metrics_get_height(metrics)));
    pango_font_metrics_unref(metrics);
    // Example: a 600-pixel-high view with 20-pixel lines allows 600/2/20 = 15 message lines. The
    // message never gets fewer than 2.
    GtkWidget* messageLabel = wrappedLabel(message ? message : "", dialogWidth, std::max(2, height / 2 / lineHeight), nullptr);
    gtk_box_append(GTK_BOX(box), messageLabel);

    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        open->entry = gtk_entry_new();
        // A natural width of one character keeps the entry from widening the box past its size
        // request.
        gtk_editable_set_width_chars(GTK_EDITABLE(open->entry), 1);
        gtk_editable_set_text(GTK_EDITABLE(open->entry), webkit_script_dialog_prompt_get_default_text(dialog));
        // Enter in the entry accepts, just as the default widget does in the other dialogs.
        g_signal_connect(open->entry, "activate", G_CALLBACK(+[](GtkEntry*, gpointer data) {
            answer(*static_cast<OpenDialog*>(data), true);
        }), open);
        gtk_box_append(GTK_BOX(box), open->entry);
    }

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
    GtkWidget* accept = nullptr;
    // Alerts get one button, leave-page questions get Stay and Leave, and confirms and prompts
    // (the default case) get Cancel and OK. The accepting button always comes last.
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        accept = answerButton("OK", open, true);
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        gtk_box_append(GTK_BOX(buttons), answerButton("Stay", open, false));
        accept = answerButton("Leave", open, true);
        break;
    default:
        gtk_box_append(GTK_BOX(buttons), answerButton("Cancel", open, false));
        accept = answerButton("OK", open, true);
        break;
    }
    gtk_widget_add_css_class(accept, "suggested-action");
    gtk_box_append(GTK_BOX(buttons), accept);
    gtk_box_append(GTK_BOX(box), buttons);
    gtk_popover_set_child(GTK_POPOVER(popover), box);
    // The default widget is what Enter activates when no other widget handles it.
    gtk_popover_set_default_widget(GTK_POPOVER(popover), accept);

    // Escape and a click outside close the popover: the page hears "cancel".
    g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover* popover, gpointer) {
        // After an answer, or once the record is gone, this either finds nothing or answers
        // nothing.
        if (auto* open = static_cast<OpenDialog*>(g_object_get_data(G_OBJECT(popover), "quillscope-open-dialog")))
            answer(*open, false);
    }), nullptr);

    gtk_widget_set_parent(popover, view);
    // The popover takes its content's natural width: the texts give up
    // characters until it is no wider than asked.
    int limit = dialogWidth;
    // At most 8 passes, each cutting both labels by the excess. For example, a natural width of
    // 400 against a limit of 340 is 60 pixels over, so each label loses 60/6 + 1 = 11 characters.
    // A box still too wide after the last pass is shown as it is.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int natural = 0;
        gtk_widget_measure(box, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &natural, nullptr, nullptr);
        if (natural <= limit)
            break;
        for (GtkWidget* label : { titleLabel, messageLabel }) {
            int chars = gtk_label_get_max_width_chars(GTK_LABEL(label));
            gtk_label_set_max_width_chars(GTK_LABEL(label), std::max(1, chars - (natural - limit) / 6 - 1));
        }
    }

    // The popover points at a 1x1 spot at the middle, a fifth of the way down but at most 80
    // pixels: a 400x600 view gives (200, 80), a 400x300 view gives (200, 60).
    GdkRectangle near { width / 2, std::min(height / 5, 80), 1, 1 };
    gtk_popover_set_pointing_to(GTK_POPOVER(popover), &near);
    // Set before the popup, so any further dialog for this view is refused from here on.
    g_object_set_data(G_OBJECT(view), s_openDialogKey, popover);
    gtk_popover_popup(GTK_POPOVER(popover));
    // A prompt's default text is selected so that typing replaces it; every other dialog puts
    // focus on its accepting button.
    if (open->entry) {
        gtk_widget_grab_focus(open->entry);
        gtk_editable_select_region(GTK_EDITABLE(open->entry), 0, -1);
    } else {
        gtk_widget_grab_focus(accept);
    }
    return true;
}

// Does nothing when the view has no open dialog.
void PageScriptDialog::cancelFor(WebKitWebView* webView)
{
    auto* popover = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(webView), s_openDialogKey));
    if (!popover)
        return;
    if (auto* open = static_cast<OpenDialog*>(g_object_get_data(G_OBJECT(popover), "quillscope-open-dialog")))
        answer(*open, false);
    // Detached now rather than on idle, since the view is going away; the idle detach queued by
    // answer() then finds no parent.
    detach(popover);
}

} // namespace Desktop
