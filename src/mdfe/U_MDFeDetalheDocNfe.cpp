#include "mdfe/U_MDFeDetalheDocNfe.h"

#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_entidade.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/message_dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

using namespace mdfe::documento;

QPointer<TF_MDFeDetalheDocNfe> F_MDFeDetalheDocNfe;

TF_MDFeDetalheDocNfe::TF_MDFeDetalheDocNfe(ui::DataSource* DS_Documentos, QWidget* parent)
    : mdfe::FormDocumento(DS_Documentos, QStringLiteral("F_MDFeDetalheDocNfe"),
                          QStringLiteral("Detalhes NFe Manifesto Eletrônico de Documentos Fiscais - MDFe"),
                          parent),
      m_tipoNF(new QButtonGroup(this))
{
    chkInformarNFe = caixaVinculo("chkInformarNFe", QStringLiteral("Informar Nota Fiscal"));
    rdgTipoNF = new QGroupBox(clientArea());
    rdgTipoNF->setObjectName(QStringLiteral("rdgTipoNF"));
    auto* tipos = new QHBoxLayout(rdgTipoNF);
    int indice = 0;
    for (const QString& tipo : {QStringLiteral("NFe Saída"), QStringLiteral("NFe Entrada")}) {
        auto* opcao = new QRadioButton(tipo, rdgTipoNF);
        tipos->addWidget(opcao);
        m_tipoNF->addButton(opcao, indice++);
    }
    m_tipoNF->button(0)->setChecked(true);
    grade()->addWidget(rdgTipoNF, grade()->rowCount(), 1, 1, 3);

    edtNFe = edit("edtNFe", "ID_NOTA_FISCAL");
    btnNFe = botaoPesquisa("btnNFe");
    linha(QStringLiteral("NFe"), edtNFe, btnNFe);
    linhasVinculo(QStringLiteral("Destinatário NFe"), txtSerie, txtDataEmissao, txtRazaoTomador,
                  edtChaveAcesso);
    linhaPesquisa(QStringLiteral("Município Descarregamento"), "MunicipioDescarregamento",
                  "MUNICIPIO_DESCARREGAMENTO_ID", "MUNICIPIO_DESCARREGAMENTO_NOM",
                  edtMunicipioDescarregamento, btnMunicipioDescarregamento, txtMunicipioDescarregamento);
    linhaPesquisa(QStringLiteral("Município Carregamento"), "MunicipioCarregamento",
                  "MUNICIPIO_CARREGAMENTO_ID", "MUNICIPIO_CARREGAMENTO_NOM", edtMunicipioCarregamento,
                  btnMunicipioCarregamento, txtMunicipioCarregamento);
    linhasCarga(edtValorTotal, edtPesoBruto);
    linhaPesquisa(QStringLiteral("Destinatário"), "Destinatario", "CODIGO_ENTIDADE", "RAZAO_SOCIAL",
                  edtDestinatario, btnDestinatario, txtDestinatario);
    grade()->setRowStretch(grade()->rowCount(), 1);

    ui::connectGuarded(chkInformarNFe, &QCheckBox::clicked, this, &TF_MDFeDetalheDocNfe::chkInformarNFeClick);
    forms::setOnExit(chkInformarNFe, [this](QObject*) { chkInformarNFeClick(); });
    ligaPesquisa(edtNFe, btnNFe, &TF_MDFeDetalheDocNfe::btnNFeClick, &TF_MDFeDetalheDocNfe::edtNFeExit);
    forms::setOnExit(edtChaveAcesso, [this](QObject*) { edtChaveAcessoExit(); });
    ligaPesquisa(edtMunicipioDescarregamento, btnMunicipioDescarregamento,
                 &TF_MDFeDetalheDocNfe::btnMunicipioDescarregamentoClick,
                 &TF_MDFeDetalheDocNfe::edtMunicipioDescarregamentoExit);
    ligaPesquisa(edtMunicipioCarregamento, btnMunicipioCarregamento,
                 &TF_MDFeDetalheDocNfe::btnMunicipioCarregamentoClick,
                 &TF_MDFeDetalheDocNfe::edtMunicipioCarregamentoExit);
    ligaPesquisa(edtDestinatario, btnDestinatario, &TF_MDFeDetalheDocNfe::btnDestinatarioClick,
                 &TF_MDFeDetalheDocNfe::edtDestinatarioExit);

    FirstTabField = chkInformarNFe;
}

TF_MDFeDetalheDocNfe::~TF_MDFeDetalheDocNfe() = default;

int TF_MDFeDetalheDocNfe::rdgTipoNFItemIndex() const
{
    return m_tipoNF->checkedId();
}

void TF_MDFeDetalheDocNfe::setRdgTipoNFItemIndex(int index)
{
    if (QAbstractButton* opcao = m_tipoNF->button(index))
        opcao->setChecked(true);
}

QString TF_MDFeDetalheDocNfe::condicaoTipo() const
{
    return mdfe::sql::condicaoTipoNFe(rdgTipoNFItemIndex() == 1);
}

void TF_MDFeDetalheDocNfe::FormShow()
{
    FormDocumento::FormShow();
    edtMunicipioDescarregamentoExit();
    chkInformarNFeClick();
    focaSePuder(chkInformarNFe);
}

void TF_MDFeDetalheDocNfe::chkInformarNFeClick()
{
    const bool vinculado = chkInformarNFe->isChecked();
    AjustaEdicaoCampo(edtNFe, vinculado);
    btnNFe->setEnabled(vinculado);
    rdgTipoNF->setEnabled(vinculado);
    setRdgTipoNFItemIndex(0);
    AjustaEdicaoCampo(edtMunicipioDescarregamento, !vinculado);
    btnMunicipioDescarregamento->setEnabled(!vinculado);
    AjustaEdicaoCampo(edtMunicipioCarregamento, true);
    btnMunicipioCarregamento->setEnabled(true);
    for (ui::DBEdit* valor : {edtChaveAcesso, edtPesoBruto, edtValorTotal})
        AjustaEdicaoCampo(valor, !vinculado);
}

void TF_MDFeDetalheDocNfe::btnNFeClick()
{
    if (edtNFe->isReadOnly())
        return;
    mdfe::btnPesquisa(mdfe::sql::pesquisaNFe(condicaoTipo()), edtNFe, true);
}

void TF_MDFeDetalheDocNfe::edtNFeExit()
{
    if (edtNFe->text().trimmed().isEmpty())
        return;
    db::DataSet& doc = documento();
    const QVariant serie =
        BuscaValorCampo(QStringLiteral("MERVA_NFE.NOTA_FISCAL N"), QStringLiteral("N.SERIE"),
                        QStringLiteral("N.ID_NOTA_FISCAL"), condicaoTipo(),
                        doc.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).value());
    if (serie.isNull()) {
        ui::warning(QStringLiteral("NFe inválida ou não cadastrada."));
        doc.fieldByName(QStringLiteral("SERIE")).clear();
        focaSePuder(edtNFe);
        throw platform::Abort();
    }
    doc.fieldByName(QStringLiteral("SERIE")).setValue(serie);
    buscaInformacoesNFe(QString(), doc.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat());
}

void TF_MDFeDetalheDocNfe::edtChaveAcessoExit()
{
    const QString chave = documento().fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
    if (chave.isEmpty())
        return;
    buscaInformacoesNFe(chave, 0);
}

void TF_MDFeDetalheDocNfe::buscaInformacoesNFe(const QString& chave, double nfe)
{
    db::DataSet& doc = documento();
    db::Query consulta;
    consulta.setSqlText(mdfe::sql::dadosNFe());
    consulta.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setValue(nfe != 0 ? QVariant(nfe) : QVariant());
    consulta.paramByName(QStringLiteral("CHAVE_ACESSO"))
        .setValue(chave.isEmpty() ? QVariant() : QVariant(chave));
    consulta.open();

    if (consulta.isEmpty()) {
        desvincula("ID_NOTA_FISCAL");
        return;
    }
    if (mesmoDocumento(consulta, "ID_NOTA_FISCAL"))
        return;
    const auto valor = [&](const char* nome) { return consulta.fieldByName(QLatin1String(nome)).value(); };
    doc.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).setValue(valor("ID_NOTA_FISCAL"));
    doc.fieldByName(QStringLiteral("SERIE")).setValue(valor("SERIE"));
    doc.fieldByName(QStringLiteral("DATA_EMISSAO")).setValue(valor("DATA_EMISSAO"));
    doc.fieldByName(QStringLiteral("TOMADOR_RAZAO_SOCIAL")).setValue(valor("NOME_DEST"));
    doc.fieldByName(QStringLiteral("MUNICIPIO_DESCARREGAMENTO_ID")).setValue(valor("ID_CIDADE"));
    doc.fieldByName(QStringLiteral("MUNICIPIO_DESCARREGAMENTO_COD")).setValue(valor("CODIGO_MUNICIPIO_DEST"));
    const QVariant municipio = valor("MUNICIPIO_DEST");
    doc.fieldByName(QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"))
        .setValue(municipio.isNull() ? QVariant() : QVariant(municipio.toString().toUpper()));
    for (const char* campo :
         {"MUNICIPIO_CARREGAMENTO_ID", "MUNICIPIO_CARREGAMENTO_COD", "MUNICIPIO_CARREGAMENTO_NOM"})
        doc.fieldByName(QLatin1String(campo)).clear();
    doc.fieldByName(QStringLiteral("UF")).setValue(valor("UF"));
    doc.fieldByName(QStringLiteral("CHAVE_ACESSO")).setValue(valor("CHAVE_ACESSO"));
    doc.fieldByName(QStringLiteral("PESO_TOTAL_CARGA")).setValue(valor("PESO_BRUTO"));
    doc.fieldByName(QStringLiteral("VALOR_TOTAL_CARGA")).setValue(valor("VALOR_TOTAL"));
    doc.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).setValue(valor("NUMERO_DOCUMENTO"));
    doc.fieldByName(QStringLiteral("INFORMAR_CTE_NFE")).setValue(1);
    chkInformarNFeClick();
}

void TF_MDFeDetalheDocNfe::btnMunicipioDescarregamentoClick()
{
    mdfe::btnPesquisa(pesquisaMunicipio(), edtMunicipioDescarregamento, true);
}

void TF_MDFeDetalheDocNfe::edtMunicipioDescarregamentoExit()
{
    saidaMunicipioDescarregamento(documento(), txtMunicipioDescarregamento);
}

void TF_MDFeDetalheDocNfe::btnMunicipioCarregamentoClick()
{
    mdfe::btnPesquisa(pesquisaMunicipio(), edtMunicipioCarregamento, true);
}

void TF_MDFeDetalheDocNfe::edtMunicipioCarregamentoExit()
{
    db::DataSet& doc = documento();
    const QVariant id = doc.fieldByName(QStringLiteral("MUNICIPIO_CARREGAMENTO_ID")).value();
    mdfe::DBEditOnExit(QStringLiteral("MERVA_FIN.CIDADE"), QStringLiteral("DESCRICAO"), QString(),
                       txtMunicipioCarregamento, id, QString(), QStringLiteral("ID_CIDADE"));
    if (id.isNull() || id.toDouble() == 0)
        return;
    doc.fieldByName(QStringLiteral("MUNICIPIO_CARREGAMENTO_COD"))
        .setValue(BuscaValorCampo(QStringLiteral("MERVA_FIN.CIDADE"), QStringLiteral("CODIGO_MUNICIPIO_IBGE"),
                                  QStringLiteral("ID_CIDADE"), QString(), id));
}

void TF_MDFeDetalheDocNfe::btnDestinatarioClick()
{
    mdfe::btnPesquisa(pesquisaEntidadePorCodigo(), edtDestinatario, true);
}

void TF_MDFeDetalheDocNfe::edtDestinatarioExit()
{
    db::DataSet& doc = documento();
    doc.fieldByName(QStringLiteral("DESTINATARIO_ID_ENTIDADE")).clear();
    doc.fieldByName(QStringLiteral("RAZAO_SOCIAL")).clear();
    if (edtDestinatario->text().trimmed().isEmpty())
        return;
    const QVariant codigo = doc.fieldByName(QStringLiteral("CODIGO_ENTIDADE")).value();
    mdfe::DBEditOnExit(QStringLiteral("MERVA_VEN.ENTIDADE"), QStringLiteral("NOME"), QString(),
                       txtDestinatario, codigo, QString(), QStringLiteral("CODIGO_ENTIDADE"));
    const QVariant id = BuscaValorCampo(QStringLiteral("MERVA_VEN.ENTIDADE"), QStringLiteral("ID_ENTIDADE"),
                                        QStringLiteral("CODIGO_ENTIDADE"), QString(), codigo);
    doc.fieldByName(QStringLiteral("DESTINATARIO_ID_ENTIDADE")).setValue(id);
    if (!id.isNull() && id.toDouble() != 0) {
        mdfe::exigeEntidadeAtiva(id, mdfe::Entidade::Destinatario);
        return;
    }
    ui::warning(QStringLiteral("Destinatário inválido ou não cadastrado."));
    doc.fieldByName(QStringLiteral("DESTINATARIO_ID_ENTIDADE")).clear();
    focaSePuder(edtDestinatario);
    throw platform::Abort();
}
