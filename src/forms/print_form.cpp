#include "forms/print_form.h"

#include "forms/form_keys.h"
#include "forms/print_button_guard.h"
#include "platform/ui/guarded.h"

#include <QCoreApplication>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

namespace forms {

PrintForm::PrintForm(QWidget* parent, const Generation& generation)
    : ToolBarForm(parent), m_keys(new FormKeys(*this)), m_memoEnter(generation.memoEnter)
{
    setObjectName(QLatin1String(generation.objectName));
    applyGeneration(generation.frame);
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    const auto button = [&](const char* name, const QString& caption, const QString& hint,
                            QStyle::StandardPixmap icon) {
        QToolButton* b = addToolButton(QLatin1String(name), caption, hint, style()->standardIcon(icon));
        if (!generation.buttonSize.isEmpty())
            b->setMinimumSize(generation.buttonSize);
        return b;
    };
    B_Visualiza = button("B_Visualiza", QStringLiteral("&Visualiza"), generation.visualizaHint,
                         QStyle::SP_FileDialogContentsView);
    B_Imprime =
        button("B_Imprime", QStringLiteral("&Imprime"), generation.imprimeHint, QStyle::SP_DialogSaveButton);
    B_Sair = button("B_Sair", QStringLiteral("&Sair"), generation.sairHint, QStyle::SP_DialogCloseButton);
    setTrailingToolButton(B_Sair);
    m_keys->setKeyPreview([this](QChar& key) { FormKeyPress(key); });

    ui::connectGuarded(B_Visualiza, &QToolButton::clicked, this, &PrintForm::ExecutaVisualiza);
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, &PrintForm::ExecutaImprime);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &PrintForm::B_SairClick);

    FormCreate();
}

PrintForm::~PrintForm() = default;

void PrintForm::FormCreate()
{
    QCoreApplication::processEvents();
    // The descendant's handlers run behind the guard (one click at a time).
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_ImprimeClick(sender); };
    BotaoClicado = false;
}

void PrintForm::FormShow() {}

void PrintForm::FormKeyPress(QChar& Key)
{
    EnterKeyRule(*this, m_keys->activeControl(), Key, m_memoEnter);
}

void PrintForm::B_VisualizaClick(QObject*) {}

void PrintForm::B_ImprimeClick(QObject*) {}

void PrintForm::B_SairClick()
{
    close();
}

void PrintForm::ExecutaVisualiza()
{
    runPrintButton(*this, BotaoClicado, [this] {
        if (EventoVisualizaFilho)
            EventoVisualizaFilho(B_Visualiza);
    });
}

void PrintForm::ExecutaImprime()
{
    runPrintButton(*this, BotaoClicado, [this] {
        if (EventoImprimeFilho)
            EventoImprimeFilho(B_Imprime);
    });
}

void PrintForm::showEvent(QShowEvent* event)
{
    ToolBarForm::showEvent(event);
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

} // namespace forms
