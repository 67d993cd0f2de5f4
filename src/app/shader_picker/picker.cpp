#include "app/shader_picker/picker.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "app/controls/key_press.h"
#include "app/controls/underlay.h"
#include "app/images/qimage_view.h"
#include "app/kit/window_root.h"
#include "app/look/theme.h"
#include "app/shaders/prepare.h"
#include "design-core/ops/geometry.h"

namespace olvik::shader_picker {

namespace {

using design_core::NodeId;

// The Paper Shaders website's host, shown in the caption.
constexpr const char* kSiteHost = "shaders.paper.design";
constexpr int kDialogWidth = 708;
constexpr int kGridHeight = 520;
constexpr int kCardWidth = 156;
constexpr int kPreviewHeight = 104;

bool takes_image(const ::shaders::Shader& shader) {
    return std::any_of(shader.uniforms.begin(), shader.uniforms.end(),
                       [](const ::shaders::UniformRule& r) { return r.kind == ::shaders::RuleKind::Image; });
}

// The shortest decimal form of the rounded 32-bit float, with "px".
std::string pixels(float value) {
    const float rounded = std::round(value);
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, rounded);
    (void)ec;
    return std::string(text, end) + "px";
}

// The node's attributes without its fill's (the others keep their order), then the spec's.
design_core::Attributes with_fill(const design_core::Node& node, const ShaderSpec& spec) {
    design_core::Attributes out;
    for (const auto& attr : node.attributes)
        if (!::shaders::is_shader_attr(attr.first)) out.push_back(attr);
    for (auto& attr : spec.to_attrs()) out.push_back(std::move(attr));
    return out;
}

// Rows that wrap: items left to right with `gap` between them, a new row when the next does not fit.
class FlowLayout final : public QLayout {
  public:
    explicit FlowLayout(int gap) : gap_(gap) { setContentsMargins(0, 0, 0, 0); }
    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[std::size_t(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize size;
        for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
        return size;
    }

  private:
    int place(const QRect& rect, bool apply) const {
        int x = rect.x(), y = rect.y(), row = 0;
        for (QLayoutItem* item : items_) {
            const QSize hint = item->sizeHint();
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += row + gap_;
                row = 0;
            }
            if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap_;
            row = std::max(row, hint.height());
        }
        return y + row - rect.y();
    }

    std::vector<QLayoutItem*> items_;
    int gap_;
};

QFont sized(const QFont& base, int px) {
    QFont font(base);
    font.setPixelSize(px);
    return font;
}

// One shader's card: the preview in a rounded, bordered frame and the shader's name below it.
class Card final : public QWidget {
  public:
    Card(const ::shaders::Shader& shader, std::function<void()> clicked)
        : name_(QString::fromStdString(shader.name)), clicked_(std::move(clicked)) {
        setObjectName(QString::fromStdString("shader-" + shader.id));
        setAccessibleName(name_);
        setAccessibleDescription(objectName());
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFont(sized(font(), 12));
        setFixedSize(kCardWidth, kPreviewHeight + 6 + QFontMetrics(font()).height());
        setProperty("text", name_);
        setFocusPolicy(Qt::TabFocus);
    }
    void show_preview(const images::SharedImage& image) {
        if (image == shown_) return;
        shown_ = image;
        picture_ = image && !image->frames.empty() ? images::view_as_qimage(image->frames.front()).copy() : QImage();
        setProperty("previewed", !picture_.isNull());
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const kit::Theme& t = kit::theme();
        const QRectF frame(0.5, 0.5, kCardWidth - 1, kPreviewHeight - 1);
        QPainterPath clip;
        clip.addRoundedRect(frame, 8, 8);
        if (!picture_.isNull()) {
            p.save();
            p.setClipPath(clip);
            p.drawImage(QRectF(0, 0, kCardWidth, kPreviewHeight), picture_);
            p.restore();
        }
        p.setPen(QPen(kit::qcolor(underMouse() ? t.muted_foreground : t.border), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
        p.setPen(kit::qcolor(t.foreground));
        p.drawText(QRect(0, kPreviewHeight + 6, kCardWidth, height() - kPreviewHeight - 6),
                   Qt::AlignLeft | Qt::AlignTop, name_);
        if (hasFocus()) kit::paint_focus_ring(p, frame.adjusted(3, 3, -3, -3), 5);
    }
    bool event(QEvent* event) override {
        if (controls::claims_press(event)) return true;
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
        if (clicked_) clicked_();
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        pressed_ = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        const bool click = pressed_ && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (click && clicked_) clicked_();
    }

  private:
    QString name_;
    std::function<void()> clicked_;
    images::SharedImage shown_;
    QImage picture_;
    bool pressed_ = false;
};

QLabel* caption(const QString& text, bool muted) {
    auto* label = new QLabel(text);
    label->setFont(sized(label->font(), 12));
    label->setForegroundRole(muted ? QPalette::PlaceholderText : QPalette::WindowText);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The dialog's content: it follows the editor, showing the previews as they arrive.
class PickerBody final : public QWidget {
  public:
    PickerBody(EditorHandle editor, std::shared_ptr<kit::DialogHandle> dialog)
        : editor_(std::move(editor)), dialog_(std::move(dialog)) {
        setObjectName("shader-picker");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        const ::shaders::Catalog& catalog = ::shaders::catalog();
        column->addWidget(caption(QString::fromStdString("Paper Shaders " + catalog.version + " · " + kSiteHost), true));
        error_ = caption(QString(), false);
        error_->setObjectName("shader-error");
        error_->hide();
        column->addWidget(error_);
        auto* scroll = new QScrollArea;
        scroll->setObjectName("shader-grid");
        scroll->setMaximumHeight(kGridHeight);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFrameShape(QFrame::NoFrame);
        // The cards take the focus, and the grid scrolls to the one that has it.
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* sections = new QWidget;
        auto* stack = new QVBoxLayout(sections);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        for (const bool images : {false, true}) {
            auto* section = new QWidget;
            auto* rows = new QVBoxLayout(section);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(8);
            rows->addWidget(caption(images ? "Image effects" : "Gradients and patterns", true));
            auto* cards = new QWidget;
            auto* flow = new FlowLayout(12);
            cards->setLayout(flow);
            for (const ::shaders::Shader& shader : catalog.shaders) {
                if (takes_image(shader) != images) continue;
                auto* card = new Card(shader, [this, id = shader.id] { pick(id); });
                flow->addWidget(card);
                cards_.push_back({card, &shader});
            }
            rows->addWidget(cards);
            stack->addWidget(section);
        }
        stack->addStretch();
        scroll->setWidget(sections);
        column->addWidget(scroll);
        subscription_ = editor_->subscribe([this](EditorEvent) { refresh(); });
        refresh();
    }

    void refresh() {
        Editor& e = *editor_;
        Editor::Update update(e);
        for (auto& [card, shader] : cards_) card->show_preview(preview(e.images.shaders, *shader));
        const std::optional<std::string> error = e.images.shaders.error();
        error_->setText(error ? QString::fromStdString(*error) : QString());
        error_->setVisible(error.has_value());
    }

  private:
    void pick(const std::string& id) {
        EditorHandle editor = editor_;
        std::shared_ptr<kit::DialogHandle> dialog = dialog_;
        insert(*editor, id, 0);
        if (dialog) dialog->close();
    }

    EditorHandle editor_;
    std::shared_ptr<kit::DialogHandle> dialog_;
    QLabel* error_ = nullptr;
    std::vector<std::pair<Card*, const ::shaders::Shader*>> cards_;
    Subscription subscription_;
};

}  // namespace

std::optional<ShaderSpec> preset_spec(std::string_view id, std::size_t preset) {
    const ::shaders::Shader* shader = ::shaders::catalog().shader(id);
    if (!shader) return std::nullopt;
    ShaderSpec spec = ShaderSpec::from_preset(*shader, preset);
    if (std::optional<std::string> sample = shaders::sample_src(*shader)) spec.set("image", *sample);
    return spec;
}

void set_spec(Editor& editor, NodeId node, const ShaderSpec& spec) {
    const design_core::Node* n = editor.document.get(node);
    if (n == nullptr) return;
    design_core::Attributes attributes = with_fill(*n, spec);
    if (attributes != n->attributes) editor.document.node_mut(node)->attributes = std::move(attributes);
}

images::SharedImage preview(images::ShaderStore& store, const ::shaders::Shader& shader) {
    std::optional<ShaderSpec> spec = preset_spec(shader.id, 0);
    if (!spec) return nullptr;
    store.collect();
    if (images::SharedImage still = store.still(shader.id, 0)) return still;
    const images::Target target = images::StillTarget{shader.id, 0};
    const std::uint64_t content = images::ShaderStore::still_content(*spec, preview_width, preview_height);
    if (!store.begin_still(target, content)) return nullptr;
    images::ShaderJob job;
    job.spec = *spec;
    job.target = target;
    const auto image = spec->params.find("image");
    if (image != spec->params.end() && image->is_string() && !image->get<std::string>().empty() && shader.sample) {
        if (std::optional<shaders::Bytes> bytes = shaders::sample_bytes(*shader.sample))
            job.sample = images::ShaderJob::Sample{bytes->data(), bytes->size(), shader.processor};
    }
    job.epoch = store.epoch();
    job.key = 0;
    job.content = content;
    job.time = spec->number("frame");
    job.width = preview_width;
    job.height = preview_height;
    job.pixel_ratio = 2.0f;
    job.opacity = 1.0f;
    store.send(std::move(job));
    return nullptr;
}

void insert(Editor& editor, std::string_view id, std::size_t preset) {
    std::optional<ShaderSpec> spec = preset_spec(id, preset);
    if (!spec) return;
    const std::string name = ::shaders::catalog().shader(id)->name;
    Editor::Update update(editor);
    design_core::Document& doc = editor.document;
    doc.checkpoint();
    std::optional<NodeId> target;
    if (editor.selection.size() == 1 && doc.get(editor.selection.front()) != nullptr) {
        const NodeId selected = editor.selection.front();
        const design_core::Node& node = *doc.get(selected);
        if (node.attr("data-shader")) {
            target = selected;
        } else if (node.kind() == design_core::NodeKind::Frame) {
            const design_core::LayoutBox* box = editor.layout ? editor.layout->get(selected) : nullptr;
            if (box == nullptr) {
                doc.discard_checkpoint();
                return;
            }
            const auto& b = box->border;  // top, right, bottom, left
            const float left = box->rect.x + b[3], top = box->rect.y + b[0];
            const float width = box->rect.w - b[3] - b[1], height = box->rect.h - b[0] - b[2];
            float cx = 0, cy = 0;
            const NodeId cb = design_core::ops::containing_block(doc, editor.layout->results(), selected);
            if (const design_core::LayoutBox* cbox = editor.layout->get(cb)) {
                cx = cbox->rect.x + cbox->border[3];
                cy = cbox->rect.y + cbox->border[0];
            }
            design_core::Style style;
            style.set("position", "absolute");
            style.set("left", pixels(left - cx));
            style.set("top", pixels(top - cy));
            style.set("width", pixels(std::max(width, 0.0f)));
            style.set("height", pixels(std::max(height, 0.0f)));
            const NodeId made = doc.create("div", std::move(style), design_core::Content(design_core::Content::Children{}));
            doc.attach(made, selected, 0, design_core::Point{0, 0});
            target = made;
        }
    }
    if (!target) {
        design_core::Style style;
        style.set("width", "640px");
        style.set("height", "400px");
        style.set("font-family", editor.default_family);
        style.set("overflow", "hidden");
        const NodeId made = doc.create("div", std::move(style), design_core::Content(design_core::Content::Children{}));
        const Camera& camera = editor.camera;
        const float x = (editor.viewport.width / 2 - camera.pan_x) / camera.zoom;
        const float y = (editor.viewport.height / 2 - camera.pan_y) / camera.zoom;
        doc.attach(made, std::nullopt, std::nullopt, design_core::Point{std::round(x - 320), std::round(y - 200)});
        target = made;
    }
    // Written only where something differs, so that an insert that changes nothing leaves no step.
    if (const design_core::Node* node = doc.get(*target)) {
        design_core::Attributes attributes = with_fill(*node, *spec);
        const bool named = node->name.has_value();
        if (attributes != node->attributes || !named) {
            design_core::Node* written = doc.node_mut(*target);
            written->attributes = std::move(attributes);
            if (!named) written->name = name;
        }
    }
    if (!doc.history_suspended() && doc.unchanged_since_checkpoint()) {
        doc.discard_checkpoint();
    } else {
        editor.changed();
    }
    editor.select({*target});
}

void open(EditorHandle editor, kit::WindowRoot* window) {
    if (!editor || window == nullptr) return;
    auto dialog = std::make_shared<kit::DialogHandle>();
    auto* body = new PickerBody(editor, dialog);
    kit::DialogOptions options;
    options.id = "shader-picker-dialog";
    options.title = "Shaders";
    options.width = kDialogWidth;
    *dialog = kit::open_dialog(*window, options, body);
}

}  // namespace olvik::shader_picker
