#include "dialogs/U_Erro.h"

#include "dialogs/U_ProcessarContabilizacaoInconsistencia.h"
#include "forms/form_keys.h"
#include "frame/U_MERVA.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/guarded.h"
#include "platform/ui/modal_runner.h"
#include "platform/ui/scripted_ui.h"

#include <QAction>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

QPointer<TF_Erro> F_Erro;

namespace {

const QString kMarcaContabil = QStringLiteral("CTB_ONLINE");

void executa(const QString& bloco)
{
    db::Query query;
    query.setSqlText(bloco);
    query.execSql();
}

} // namespace

TF_Erro::TF_Erro(QWidget* parent)
    : QDialog(parent), Image1(new QLabel(this)), Image2(new QLabel(Image1)), Memo1(new QPlainTextEdit(Image1)),
      SpeedButton1(new QToolButton(Image1)), PopupMenu1(new QMenu(this)), m_keys(new forms::FormKeys(*this))
{
    // Shaped as every other message box of the system: a window with its caption, the icon beside
    // the text, a box just the size of the text and an "OK" button where the others have theirs.
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    Image2->setAlignment(Qt::AlignTop);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text on the window's own background, as a label would show it.
    QPalette fundo = Memo1->palette();
    fundo.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(fundo);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    // The picture the style puts on the other boxes' "OK", where it puts one.
    if (style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, this)) {
        SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));
        SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    SpeedButton1->setMinimumSize(QPushButton(QStringLiteral("OK")).sizeHint());

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    m_keys->setPopupMenu(Memo1, PopupMenu1);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(Image2, 0, Qt::AlignTop);
    body->addWidget(Memo1, 1);
    auto* inner = new QVBoxLayout(Image1);
    inner->addLayout(body, 1);
    inner->addWidget(SpeedButton1, 0, Qt::AlignRight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Image1);
    Memo1->setFocus();

    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_Erro::SpeedButton1Click);
    ui::connectGuarded(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    ui::connectGuarded(Copiarinformaestcnicas1, &QAction::triggered, this,
                       &TF_Erro::Copiarinformaestcnicas1Click);
}

void TF_Erro::ajustarAoTexto()
{
    // As wide as the longest line up to a message box's width, as tall as the wrapped lines up to
    // a third of the screen (the rest scrolls): no empty area, no cut line.
    const QFontMetrics medida(Memo1->font());
    const int margem = 2 * int(Memo1->document()->documentMargin()) + 4;
    int largura = 0;
    for (const QString& linha : Memo1->toPlainText().split(QLatin1Char('\n')))
        largura = std::max(largura, medida.horizontalAdvance(linha));
    largura = std::clamp(largura + margem, 200, 520);
    const QRect texto = medida.boundingRect(QRect(0, 0, largura - margem, 100000), Qt::TextWordWrap,
                                            Memo1->toPlainText());
    const QScreen* tela = screen();
    const int alturaMaxima = tela ? tela->availableGeometry().height() / 3 : 300;
    // A wrapped text breaks where the box decides, not always where the measure did: a line spare.
    const int folga = texto.height() > medida.lineSpacing() ? medida.lineSpacing() : 0;
    const int altura = texto.height() + margem + folga;
    Memo1->setVerticalScrollBarPolicy(altura > alturaMaxima ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    Memo1->setFixedSize(largura, std::clamp(altura, Image2->pixmap().height(), alturaMaxima));
    // The background is a label: its size hint is its picture's, not that of what it holds.
    Image1->layout()->activate();
    Image1->setMinimumSize(Image1->layout()->sizeHint());
    adjustSize();
}

void TF_Erro::Translate(const std::exception& E)
{
    // A failure while this dialog shows another one (a timer's, say) gets a dialog of its own:
    // taking over this one would replace the text the user is reading.
    if (isVisible()) {
        TF_Erro outro;
        outro.Translate(E);
        return;
    }
    const QString mensagem = platform::messageOf(E);
    if (!mensagem.contains(kMarcaContabil)) {
        mostraMensagem(mensagem, mensagemDoUsuario(mensagem));
        return;
    }
    try {
        processaInconsistenciasContabeis();
    } catch (const ui::ScriptError&) {
        throw;
    } catch (const std::exception& falha) {
        qWarning().noquote() << "Falha ao registrar as inconsistências contábeis:"
                             << platform::messageOf(falha);
        mostraMensagem(mensagem, mensagem);
    }
}

QString TF_Erro::mensagemDoUsuario(const QString& mensagem) const
{
    try {
        return TraduzErro(mensagem);
    } catch (const ui::ScriptError&) {
        throw;
    } catch (const std::exception& falha) {
        qWarning().noquote() << "Falha ao traduzir a mensagem de erro:" << platform::messageOf(falha);
    }
    return mensagem;
}

void TF_Erro::mostraMensagem(const QString& mensagem, const QString& textoUsuario)
{
    sMensagemTecnica = mensagem;
    Memo1->setPlainText(textoUsuario);
    ajustarAoTexto();
    ui::showModal(*this);
}

void TF_Erro::processaInconsistenciasContabeis()
{
    executa(QStringLiteral("BEGIN") +
            QStringLiteral("  MERVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
            QStringLiteral("END;"));
    const auto zera = [] {
        executa(QStringLiteral("BEGIN") +
                QStringLiteral("  MERVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
                QStringLiteral("  DELETE MERVA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    };
    try {
        auto lista = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>();
        lista->Q_Inconsistencia->close();
        lista->Q_Inconsistencia->open();
        if (!lista->Q_Inconsistencia->isEmpty())
            ui::showModal(*lista);
    } catch (...) {
        zera();
        throw;
    }
    zera();
}

void TF_Erro::SpeedButton1Click()
{
    accept();
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    const QString quebra = QStringLiteral("\n");
    QGuiApplication::clipboard()->setText(
        QStringLiteral("****** Mensagem Exibida ******") + quebra + Memo1->toPlainText() + quebra + quebra +
        QStringLiteral("****** Mensagem Técnica ******") + quebra + sMensagemTecnica + quebra);
}
