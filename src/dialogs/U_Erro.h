#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace forms {
class FormKeys;
}

// The error dialog: every failure that reaches the application ends in Translate. It shows the
// text the database derives from the failure's message and keeps the message itself as technical
// information that the user can copy. Failures of the online accounting posting ("CTB_ONLINE")
// list their accounting inconsistencies instead.
class TF_Erro : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    QLabel* Image1; // background
    QLabel* Image2; // icon
    QPlainTextEdit* Memo1;
    QToolButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;

    QString sMensagemTecnica; // the raw message of the last failure shown

    // The application's exception handler. It never lets a failure of its own hide the one it
    // was given: when the database cannot answer, the raw message is shown.
    void Translate(const std::exception& E);

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

private:
    void mostraMensagem(const QString& mensagem, const QString& textoUsuario);
    void ajustarAoTexto();
    QString mensagemDoUsuario(const QString& mensagem) const;
    void processaInconsistenciasContabeis();

    forms::FormKeys* m_keys;
};

extern QPointer<TF_Erro> F_Erro;
