#include "mdfe/U_MDFeDetalheDocCte.h"

#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/message_dialogs.h"

#include <QGridLayout>

using namespace mdfe::documento;

QPointer<TF_MDFeDetalheDocCte> F_MDFeDetalheDocCte;

namespace {

QString pesquisaCTe()
{
    return mdfe::sql::pesquisaCTeAutorizados();
}

} // namespace

TF_MDFeDetalheDocCte::TF_MDFeDetalheDocCte(ui::DataSource* DS_Documentos, QWidget* parent)
    : mdfe::FormDocumento(DS_Documentos, QStringLiteral("F_MDFeDetalheDocCte"),
                          QStringLiteral("Detalhes CTe Manifesto Eletrônico de Documentos Fiscais - MDFe"),
                          parent)
{
    chkInformarCTe = caixaVinculo("chkInformarCTe", QStringLiteral("Informar Conhecimento de Transporte"));
    edtCTe = edit("edtCTe", "ID_CTE");
    btnCTe = botaoPesquisa("btnCTe");
    linha(QStringLiteral("CTe"), edtCTe, btnCTe);
    linhasVinculo(QStringLiteral("Tomador"), txtSerie, txtDataEmissao, txtRazaoTomador, edtChaveAcesso);
    linhaPesquisa(QStringLiteral("Município Descarregamento"), "Municipio", "MUNICIPIO_DESCARREGAMENTO_ID",
                  "MUNICIPIO_DESCARREGAMENTO_NOM", edtMunicipio, btnMunicipio, txtMunicipio);
    linhaPesquisa(QStringLiteral("Destinatário"), "Destinatario", "DESTINATARIO_ID_ENTIDADE", "RAZAO_SOCIAL",
                  edtDestinatario, btnDestinatario, txtDestinatario);
    grade()->setRowStretch(grade()->rowCount(), 1);

    ui::connectGuarded(chkInformarCTe, &QCheckBox::clicked, this, &TF_MDFeDetalheDocCte::chkInformarCTeClick);
    forms::setOnExit(chkInformarCTe, [this](QObject*) { chkInformarCTeClick(); });
    ligaPesquisa(edtCTe, btnCTe, &TF_MDFeDetalheDocCte::btnCTeClick, &TF_MDFeDetalheDocCte::edtCTeExit);
    forms::setOnExit(edtChaveAcesso, [this](QObject*) { edtChaveAcessoExit(); });
    ligaPesquisa(edtMunicipio, btnMunicipio, &TF_MDFeDetalheDocCte::btnMunicipioClick,
                 &TF_MDFeDetalheDocCte::edtMunicipioExit);
    ligaPesquisa(edtDestinatario, btnDestinatario, &TF_MDFeDetalheDocCte::btnDestinatarioClick,
                 &TF_MDFeDetalheDocCte::edtDestinatarioExit);

    FirstTabField = chkInformarCTe;
}

TF_MDFeDetalheDocCte::~TF_MDFeDetalheDocCte() = default;

void TF_MDFeDetalheDocCte::FormShow()
{
    FormDocumento::FormShow();
    edtMunicipioExit();
    chkInformarCTeClick();
    focaSePuder(chkInformarCTe);
}

void TF_MDFeDetalheDocCte::chkInformarCTeClick()
{
    const bool vinculado = chkInformarCTe->isChecked();
    AjustaEdicaoCampo(edtCTe, vinculado);
    btnCTe->setEnabled(vinculado);
    AjustaEdicaoCampo(edtMunicipio, !vinculado);
    btnMunicipio->setEnabled(!vinculado);
    AjustaEdicaoCampo(edtChaveAcesso, !vinculado);
}

void TF_MDFeDetalheDocCte::btnCTeClick()
{
    if (edtCTe->isReadOnly())
        return;
    mdfe::btnPesquisa(pesquisaCTe(), edtCTe, true);
}

void TF_MDFeDetalheDocCte::edtCTeExit()
{
    if (edtCTe->text().trimmed().isEmpty())
        return;
    db::DataSet& doc = documento();
    const QVariant id = doc.fieldByName(QStringLiteral("ID_CTE")).value();
    const QVariant serie = BuscaValorCampo(QStringLiteral("MERVA_FIS.CTE C"), QStringLiteral("C.SERIE"),
                                           QStringLiteral("C.ID_CTE"), mdfe::sql::cteAutorizado(), id);
    if (serie.isNull()) {
        ui::warning(QStringLiteral("CTe inválido ou não cadastrado."));
        doc.fieldByName(QStringLiteral("SERIE")).clear();
        focaSePuder(edtCTe);
        throw platform::Abort();
    }
    doc.fieldByName(QStringLiteral("SERIE")).setValue(serie);
    buscaInformacoesCTe(doc.fieldByName(QStringLiteral("ID_CTE")).asFloat(), QString());
}

void TF_MDFeDetalheDocCte::edtChaveAcessoExit()
{
    db::DataSet& doc = documento();
    const QString chave = doc.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString().trimmed();
    if (chave.isEmpty())
        return;
    buscaInformacoesCTe(0, chave);
}

void TF_MDFeDetalheDocCte::buscaInformacoesCTe(double cte, const QString& chave)
{
    db::DataSet& doc = documento();
    db::Query consulta;
    consulta.setSqlText(mdfe::sql::dadosCTe());
    consulta.paramByName(QStringLiteral("ID_CTE")).setValue(cte != 0 ? QVariant(cte) : QVariant());
    consulta.paramByName(QStringLiteral("CHAVE_ACESSO"))
        .setValue(chave.isEmpty() ? QVariant() : QVariant(chave));
    consulta.open();

    if (consulta.isEmpty()) {
        desvincula("ID_CTE");
        return;
    }
    recusaCTeNaoTransportavel(consulta.fieldByName(QStringLiteral("SITUACAO")).asString());
    if (mesmoDocumento(consulta, "ID_CTE"))
        return;
    const auto valor = [&](const char* nome) { return consulta.fieldByName(QLatin1String(nome)).value(); };
    doc.fieldByName(QStringLiteral("ID_CTE")).setValue(valor("ID_CTE"));
    doc.fieldByName(QStringLiteral("SERIE")).setValue(valor("SERIE"));
    doc.fieldByName(QStringLiteral("DATA_EMISSAO")).setValue(valor("DATA_EMISSAO"));
    doc.fieldByName(QStringLiteral("TOMADOR_RAZAO_SOCIAL")).setValue(valor("TOMADOR_RAZAO_SOCIAL"));
    doc.fieldByName(QStringLiteral("MUNICIPIO_DESCARREGAMENTO_ID"))
        .setValue(valor("ID_CIDADE_FIM_PRESTACAO"));
    doc.fieldByName(QStringLiteral("MUNICIPIO_DESCARREGAMENTO_COD")).setValue(valor("CODIGO_MUNICIPIO_IBGE"));
    const QVariant municipio = valor("DESC_MUNICIPIO");
    doc.fieldByName(QStringLiteral("MUNICIPIO_DESCARREGAMENTO_NOM"))
        .setValue(municipio.isNull() ? QVariant() : QVariant(municipio.toString().toUpper()));
    doc.fieldByName(QStringLiteral("UF")).setValue(valor("UF"));
    doc.fieldByName(QStringLiteral("CHAVE_ACESSO")).setValue(valor("CHAVE_ACESSO"));
    doc.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")).setValue(valor("NUMERO_DOCUMENTO"));
    doc.fieldByName(QStringLiteral("INFORMAR_CTE_NFE")).setValue(1);
    doc.fieldByName(QStringLiteral("PESO_TOTAL_CARGA")).setValue(valor("PESO"));
    doc.fieldByName(QStringLiteral("VALOR_TOTAL_CARGA")).setValue(valor("VALOR"));
    chkInformarCTeClick();
}

void TF_MDFeDetalheDocCte::btnMunicipioClick()
{
    mdfe::btnPesquisa(pesquisaMunicipio(), edtMunicipio, true);
}

void TF_MDFeDetalheDocCte::edtMunicipioExit()
{
    saidaMunicipioDescarregamento(documento(), txtMunicipio);
}

void TF_MDFeDetalheDocCte::btnDestinatarioClick()
{
    mdfe::btnPesquisa(pesquisaEntidadePorId(), edtDestinatario, true);
}

void TF_MDFeDetalheDocCte::edtDestinatarioExit()
{
    saidaDestinatarioPorId(documento(), txtDestinatario);
}
