#include "mdfe/mdfe_form_documento.h"

#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_documento_comum.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"

#include <QGridLayout>

namespace mdfe {

FormDocumento::FormDocumento(ui::DataSource* DS_Documentos, const QString& nome, const QString& titulo,
                             QWidget* parent)
    : TF_DetailGrid5(parent), m_documentos(DS_Documentos), m_grade(new QGridLayout(clientArea()))
{
    setObjectName(nome);
    setWindowTitle(titulo);
    resize(720, 420);
}

FormDocumento::~FormDocumento() = default;

db::DataSet& FormDocumento::documento() const
{
    if (!m_documentos || !m_documentos->dataSet())
        throw platform::Error(QStringLiteral("Os documentos do MDFe não estão disponíveis."));
    return *m_documentos->dataSet();
}

ui::DBEdit* FormDocumento::edit(const char* nome, const char* campo)
{
    return documento::novoEdit(clientArea(), nome, m_documentos, campo);
}

ui::DBText* FormDocumento::texto(const char* nome, const char* campo)
{
    return documento::novoTexto(clientArea(), nome, m_documentos, campo);
}

QToolButton* FormDocumento::botaoPesquisa(const char* nome)
{
    return documento::novoBotaoPesquisa(clientArea(), nome);
}

void FormDocumento::linha(const QString& rotulo, QWidget* edit, QWidget* botao, QWidget* descricao)
{
    documento::linha(m_grade, rotulo, edit, botao, descricao);
}

void FormDocumento::linhaPesquisa(const QString& rotulo, const char* nome, const char* campo,
                                  const char* campoDescricao, ui::DBEdit*& edit, QToolButton*& botao,
                                  ui::DBText*& descricao)
{
    const QByteArray n(nome);
    edit = this->edit(("edt" + n).constData(), campo);
    botao = botaoPesquisa(("btn" + n).constData());
    descricao = texto(("txt" + n).constData(), campoDescricao);
    linha(rotulo, edit, botao, descricao);
}

void FormDocumento::linhasCarga(ui::DBEdit*& valorTotal, ui::DBEdit*& pesoBruto)
{
    valorTotal = edit("edtValorTotal", "VALOR_TOTAL_CARGA");
    linha(QStringLiteral("Valor Total"), valorTotal);
    pesoBruto = edit("edtPesoBruto", "PESO_TOTAL_CARGA");
    linha(QStringLiteral("Peso Bruto"), pesoBruto);
}

ui::DBCheckBox* FormDocumento::caixaVinculo(const char* nome, const QString& texto)
{
    auto* caixa = new ui::DBCheckBox(clientArea());
    caixa->setObjectName(QLatin1String(nome));
    caixa->setText(texto);
    caixa->setDataSource(m_documentos);
    caixa->setDataField(QStringLiteral("INFORMAR_CTE_NFE"));
    m_grade->addWidget(caixa, 0, 1, 1, 3);
    return caixa;
}

void FormDocumento::linhasVinculo(const QString& rotuloTomador, ui::DBText*& serie, ui::DBText*& dataEmissao,
                                  ui::DBText*& tomador, ui::DBEdit*& chaveAcesso)
{
    serie = texto("txtSerie", "SERIE");
    linha(QStringLiteral("Série"), serie);
    dataEmissao = texto("txtDataEmissao", "DATA_EMISSAO");
    linha(QStringLiteral("Data Emissão"), dataEmissao);
    tomador = texto("txtRazaoTomador", "TOMADOR_RAZAO_SOCIAL");
    linha(rotuloTomador, tomador);
    chaveAcesso = edit("edtChaveAcesso", "CHAVE_ACESSO");
    chaveAcesso->setMaxLength(44);
    chaveAcesso->setMinimumWidth(larguraPara(chaveAcesso, QString(44, QLatin1Char('0'))));
    linha(QStringLiteral("Chave de Acesso"), chaveAcesso);
}

void FormDocumento::desvincula(const char* campoId)
{
    db::DataSet& doc = documento();
    if (doc.fieldByName(QLatin1String(campoId)).asFloat() == 0)
        return;
    for (const char* campo : {campoId, "SERIE", "DATA_EMISSAO", "TOMADOR_RAZAO_SOCIAL", "NUMERO_DOCUMENTO"})
        doc.fieldByName(QLatin1String(campo)).clear();
    doc.fieldByName(QStringLiteral("INFORMAR_CTE_NFE")).setValue(0);
    ajustaVinculo();
}

bool FormDocumento::mesmoDocumento(const db::DataSet& encontrado, const char* campoId) const
{
    const db::DataSet& doc = documento();
    const QString id = QLatin1String(campoId);
    return encontrado.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString() ==
               doc.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString() &&
           encontrado.fieldByName(id).value().toDouble() == doc.fieldByName(id).asFloat();
}

} // namespace mdfe
