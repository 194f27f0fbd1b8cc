/*
 * Gives the document sub-forms their bound controls, their grid rows and the checks run when an
 * edit is left. The exit routines take the id from the data set's field, not from the control, so
 * the edit's value must already be in the row when they run. They then fill the description and,
 * depending on the field, the dependent columns or a check on the entity. The CT-e check stops its
 * caller by an exception, after a warning.
 */
#include "mdfe/mdfe_documento_comum.h"

#include "frame/U_MERVA.h"
#include "frame/situacao_documento.h"
#include "mdfe/mdfe_entidade.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_rotinas.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/message_dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace mdfe::documento {

QString pesquisaMunicipio()
{
    return sql::pesquisaMunicipios();
}

QString pesquisaEntidadePorId()
{
    return sql::pesquisaEntidadesPorId();
}

QString pesquisaEntidadePorCodigo()
{
    return sql::pesquisaEntidadesPorCodigo();
}

// A null pointer is accepted. A control whose window or page is still hidden counts as not
// visible, so a call made before the form is shown does nothing.
void focaSePuder(QWidget* controle)
{
    if (controle && controle->isEnabled() && controle->isVisible() && controle->focusPolicy() != Qt::NoFocus)
        controle->setFocus(Qt::OtherFocusReason);
}

ui::DBEdit* novoEdit(QWidget* pai, const char* nome, ui::DataSource* fonte, const char* campo)
{
    auto* edit = new ui::DBEdit(pai);
    edit->setObjectName(QLatin1String(nome));
    edit->setDataSource(fonte);
    edit->setDataField(QLatin1String(campo));
    return edit;
}

ui::DBText* novoTexto(QWidget* pai, const char* nome, ui::DataSource* fonte, const char* campo)
{
    auto* texto = new ui::DBText(pai);
    texto->setObjectName(QLatin1String(nome));
    texto->setDataSource(fonte);
    texto->setDataField(QLatin1String(campo));
    return texto;
}

QToolButton* novoBotaoPesquisa(QWidget* pai, const char* nome)
{
    auto* botao = new QToolButton(pai);
    botao->setObjectName(QLatin1String(nome));
    botao->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // A click leaves the focus in the edit beside the button, so searching doesn't count as
    // leaving that edit, and Tab skips the button.
    botao->setFocusPolicy(Qt::NoFocus);
    return botao;
}

// Appends one row with fixed columns: 0 label, 1 edit, 2 button, 3 description. The label takes
// its parent from `edit`, so the edit should already have one.
void linha(QGridLayout* grade, const QString& rotulo, QWidget* edit, QWidget* botao, QWidget* descricao)
{
    // Read once, before the label is added, because adding it raises the count. An empty grid
    // already reports 1 row, so the first line goes to row 1 and the next to row 2.
    const int l = grade->rowCount();
    grade->addWidget(rotuloDe(edit, rotulo), l, 0);
    // The description takes what the row leaves: a long name never moves the codes.
    grade->setColumnStretch(3, 1);
    if (!botao && !descricao) {
        // An edit given the width of its longest value keeps it; others take the row.
        const bool larguraPropria = edit->maximumWidth() < QWIDGETSIZE_MAX;
        grade->addWidget(edit, l, 1, 1, 3, larguraPropria ? Qt::AlignLeft : Qt::Alignment());
        return;
    }
    // A code searched for keeps one width, filled or empty.
    if (auto* codigo = qobject_cast<QLineEdit*>(edit))
        larguraFixa(codigo, QStringLiteral("0000000000"));
    grade->addWidget(edit, l, 1);
    if (botao)
        grade->addWidget(botao, l, 2);
    // Without a button column 2 stays empty, and the description still lines up with those of the
    // other rows.
    if (descricao) {
        if (auto* texto = qobject_cast<QLabel*>(descricao))
            textoElastico(texto);
        grade->addWidget(descricao, l, 3);
    }
}

void saidaMunicipioDescarregamento(db::DataSet& documento, ui::DBText* texto)
{
    const QVariant id = documento.fieldByName(QStringLiteral("MUNICIPIO_DESCARREGAMENTO_ID")).value();
    DBEditOnExit(QStringLiteral("MERVA_FIN.CIDADE"), QStringLiteral("DESCRICAO"), QString(), texto, id,
                 QString(), QStringLiteral("ID_CIDADE"));
    // With a null or 0 id the row's IBGE code and state keep the values they had; only the
    // description step above has run.
    if (id.isNull() || id.toDouble() == 0)
        return;
    documento.fieldByName(QStringLiteral("MUNICIPIO_DESCARREGAMENTO_COD"))
        .setValue(BuscaValorCampo(QStringLiteral("MERVA_FIN.CIDADE"), QStringLiteral("CODIGO_MUNICIPIO_IBGE"),
                                  QStringLiteral("ID_CIDADE"), QString(), id));
    documento.fieldByName(QStringLiteral("UF"))
        .setValue(BuscaValorCampo(QStringLiteral("MERVA_FIN.CIDADE"), QStringLiteral("UF"),
                                  QStringLiteral("ID_CIDADE"), QString(), id));
}

// A status that `situacaoDocumento` doesn't recognise gives an empty optional, which equals
// neither case, and so passes.
void recusaCTeNaoTransportavel(const QString& situacao)
{
    const std::optional<frame::SituacaoDocumento> s = frame::situacaoDocumento(situacao);
    if (s == frame::SituacaoDocumento::Cancelado) {
        ui::warning(
            QStringLiteral("Atenção! CTe cancelado não pode ser vinculado ao MDFe. Por favor, verifique."));
        throw platform::Abort();
    }
    if (s == frame::SituacaoDocumento::Denegado) {
        ui::warning(
            QStringLiteral("Atenção! CTe denegado não pode ser vinculado ao MDFe. Por favor, verifique."));
        throw platform::Abort();
    }
}

// The id wins over the key: id 15 with a key is looked up by 15 alone, while id 0 or null with a
// key is looked up by the key. With neither, no lookup is made.
void recusaCTeNaoTransportavel(const QVariant& idCte, const QString& chave)
{
    QVariant situacao;
    if (!idCte.isNull() && idCte.toDouble() != 0)
        situacao = BuscaValorCampo(QStringLiteral("MERVA_FIS.CTE"), QStringLiteral("SITUACAO"),
                                   QStringLiteral("ID_CTE"), QString(), idCte);
    else if (!chave.isEmpty())
        situacao = BuscaValorCampo(QStringLiteral("MERVA_FIS.CTE"), QStringLiteral("SITUACAO"),
                                   QStringLiteral("CHAVE_ACESSO"), QString(), chave);
    recusaCTeNaoTransportavel(situacao.toString());
}

void saidaDestinatarioPorId(db::DataSet& documento, ui::DBText* texto)
{
    const QVariant id = documento.fieldByName(QStringLiteral("DESTINATARIO_ID_ENTIDADE")).value();
    DBEditOnExit(QStringLiteral("MERVA_VEN.ENTIDADE"), QStringLiteral("NOME"), QString(), texto, id,
                 QString(), QStringLiteral("ID_ENTIDADE"));
    // Runs after the name lookup, on the same id, and tells the check that the entity is the
    // recipient.
    exigeEntidadeAtiva(id, Entidade::Destinatario);
}

} // namespace mdfe::documento
