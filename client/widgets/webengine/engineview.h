#pragma once

#include "client/widgets/webview.h"

#include <memory>

class QWebEngineView;

namespace vc {

// A WebView on a QWebEngineView that fills it.
class EngineView : public WebView {
    Q_OBJECT
public:
    explicit EngineView(QWidget* parent);
    ~EngineView() override;

    void setUrl(const QUrl& url) override;
    void setHtml(const QString& html) override;
    QUrl url() const override;
    void reload() override;
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override;
    void keepToWebAddresses() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineView* m_view;
    // False from the start of the destructor: the page answers pending scripts
    // (with nothing) while it is deleted, after which no answer may reach the caller.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vc
