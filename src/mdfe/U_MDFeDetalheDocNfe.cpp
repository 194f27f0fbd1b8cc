#include "mdfe/U_MDFeDetalheDocNfe.h"

#include "forms/exit_handler.h"
#include "frame/U_MERVA.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_rotinas.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolButton>

using namespace mdfe::documento;

QPointer<TF_MDFeDetalheDocNfe> F_MDFeDetalheDocNfe;

TF_MDFeDetalheDocNfe::TF_MDFeDetalheDocNfe(ui::DataSource* DS_Documentos, QWidget* parent)
    : TF_DetailGrid5(parent), m_tipoNF(new QButtonGroup(this)), m_documentos(DS_Documentos)
{
    setObjectName(QStringLiteral("F_MDFeDetalheDocNfe"));
    setWindowTitle(QStringLiteral("Detalhes NFe Manifesto Eletrônico de Documentos Fiscais - MDFe"));
    QWidget* area = clientArea();
    auto* grade = new QGridLayout(area);

    chkInformarNFe = new ui::DBCheckBox(area);
    chkInformarNFe->setObjectName(QStringLiteral("chkInformarNFe"));
    chkInformarNFe->setText(QStringLiteral("Informar Nota Fiscal"));
    chkInformarNFe->setDataSource(DS_Documentos);
    chkInformarNFe->setDataField(QStringLiteral("INFORMAR_CTE_NFE"));
    grade->addWidget(chkInformarNFe, 0, 1, 1, 3);

    rdgTipoNF = new QGroupBox(area);
    rdgTipoNF->setObjectName(QStringLiteral("rdgTipoNF"));
    auto* tipos = new QHBoxLayout(rdgTipoNF);
    int indice = 0;
    for (const QString& tipo : {QStringLiteral("NFe Saída"), QStringLiteral("NFe Entrada")}) {
        auto* opcao = new QRadioButton(tipo, rdgTipoNF);
        tipos->addWidget(opcao);
        m_tipoNF->addButton(opcao, indice++);
    }
    m_tipoNF->button(0)->setChecked(true);
    grade->addWidget(rdgTipoNF, grade->rowCount(), 1, 1, 3);

    edtNFe = novoEdit(area, "edtNFe", DS_Documentos, "ID_NOTA_FISCAL");
    btnNFe = novoBotaoPesquisa(area, "btnNFe");
    linha(grade, QStringLiteral("NFe"), edtNFe, btnNFe);
    txtSerie = novoTexto(area, "txtSerie", DS_Documentos, "SERIE");
    linha(grade, QStringLiteral("Série"), txtSerie);
    txtDataEmissao = novoTexto(area, "txtDataEmissao", DS_Documentos, "DATA_EMISSAO");
    linha(grade, QStringLiteral("Data Emissão"), txtDataEmissao);
    txtRazaoTomador = novoTexto(area, "txtRazaoTomador", DS_Documentos, "TOMADOR_RAZAO_SOCIAL");
    linha(grade, QStringLiteral("Destinatário NFe"), txtRazaoTomador);
    edtChaveAcesso = novoEdit(area, "edtChaveAcesso", DS_Documentos, "CHAVE_ACESSO");
    edtChaveAcesso->setMaxLength(44);
    linha(grade, QStringLiteral("Chave de Acesso"), edtChaveAcesso);
    edtMunicipioDescarregamento =
        novoEdit(area, "edtMunicipioDescarregamento", DS_Documentos, "MUNICIPIO_DESCARREGAMENTO_ID");
    btnMunicipioDescarregamento = novoBotaoPesquisa(area, "btnMunicipioDescarregamento");
    txtMunicipioDescarregamento =
        novoTexto(area, "txtMunicipioDescarregamento", DS_Documentos, "MUNICIPIO_DESCARREGAMENTO_NOM");
    linha(grade, QStringLiteral("Município Descarregamento"), edtMunicipioDescarregamento,
          btnMunicipioDescarregamento, txtMunicipioDescarregamento);
    edtMunicipioCarregamento =
        novoEdit(area, "edtMunicipioCarregamento", DS_Documentos, "MUNICIPIO_CARREGAMENTO_ID");
    btnMunicipioCarregamento = novoBotaoPesquisa(area, "btnMunicipioCarregamento");
    txtMunicipioCarregamento =
        novoTexto(area, "txtMunicipioCarregamento", DS_Documentos, "MUNICIPIO_CARREGAMENTO_NOM");
    linha(grade, QStringLiteral("Município Carregamento"), edtMunicipioCarregamento, btnMunicipioCarregamento,
          txtMunicipioCarregamento);
    edtValorTotal = novoEdit(area, "edtValorTotal", DS_Documentos, "VALOR_TOTAL_CARGA");
    linha(grade, QStringLiteral("Valor Total"), edtValorTotal);
    edtPesoBruto = novoEdit(area, "edtPesoBruto", DS_Documentos, "PESO_TOTAL_CARGA");
    linha(grade, QStringLiteral("Peso Bruto"), edtPesoBruto);
    edtDestinatario = novoEdit(area, "edtDestinatario", DS_Documentos, "CODIGO_ENTIDADE");
    btnDestinatario = novoBotaoPesquisa(area, "btnDestinatario");
    txtDestinatario = novoTexto(area, "txtDestinatario", DS_Documentos, "RAZAO_SOCIAL");
    linha(grade, QStringLiteral("Destinatário"), edtDestinatario, btnDestinatario, txtDestinatario);
    grade->setRowStretch(grade->rowCount(), 1);

    ui::connectGuarded(chkInformarNFe, &QCheckBox::clicked, this, &TF_MDFeDetalheDocNfe::chkInformarNFeClick);
    forms::setOnExit(chkInformarNFe, [this](QObject*) { chkInformarNFeClick(); });
    ui::connectGuarded(btnNFe, &QToolButton::clicked, this, &TF_MDFeDetalheDocNfe::btnNFeClick);
    ui::connectGuarded(btnMunicipioDescarregamento, &QToolButton::clicked, this,
                       &TF_MDFeDetalheDocNfe::btnMunicipioDescarregamentoClick);
    ui::connectGuarded(btnMunicipioCarregamento, &QToolButton::clicked, this,
                       &TF_MDFeDetalheDocNfe::btnMunicipioCarregamentoClick);
    ui::connectGuarded(btnDestinatario, &QToolButton::clicked, this,
                       &TF_MDFeDetalheDocNfe::btnDestinatarioClick);
    forms::setOnExit(edtNFe, [this](QObject*) { edtNFeExit(); });
    forms::setOnExit(edtChaveAcesso, [this](QObject*) { edtChaveAcessoExit(); });
    forms::setOnExit(edtMunicipioDescarregamento, [this](QObject*) { edtMunicipioDescarregamentoExit(); });
    forms::setOnExit(edtMunicipioCarregamento, [this](QObject*) { edtMunicipioCarregamentoExit(); });
    forms::setOnExit(edtDestinatario, [this](QObject*) { edtDestinatarioExit(); });
    mdfe::ligaF3(edtNFe, btnNFe);
    mdfe::ligaF3(edtMunicipioDescarregamento, btnMunicipioDescarregamento);
    mdfe::ligaF3(edtMunicipioCarregamento, btnMunicipioCarregamento);
    mdfe::ligaF3(edtDestinatario, btnDestinatario);

    FirstTabField = chkInformarNFe;
    FormCreate();
}

TF_MDFeDetalheDocNfe::~TF_MDFeDetalheDocNfe() = default;

void TF_MDFeDetalheDocNfe::FormCreate() {}

db::DataSet& TF_MDFeDetalheDocNfe::documento() const
{
    if (!m_documentos || !m_documentos->dataSet())
        throw platform::Error(QStringLiteral("Os documentos do MDFe não estão disponíveis."));
    return *m_documentos->dataSet();
}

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
    return rdgTipoNFItemIndex() == 1 ? QStringLiteral("N.TIPO_DOCUMENTO = 0")
                                     : QStringLiteral("N.SITUACAO = 'A' AND N.TIPO_DOCUMENTO = 1");
}

void TF_MDFeDetalheDocNfe::FormShow()
{
    TF_DetailGrid5::FormShow();
    edtMunicipioDescarregamentoExit();
    chkInformarNFeClick();
    focaSePuder(chkInformarNFe);
}

void TF_MDFeDetalheDocNfe::chkInformarNFeClick()
{
    const bool vinculado = chkInformarNFe->isChecked();
    ajustaEdit(edtNFe, vinculado);
    btnNFe->setEnabled(vinculado);
    rdgTipoNF->setEnabled(vinculado);
    setRdgTipoNFItemIndex(0);
    ajustaEdit(edtMunicipioDescarregamento, !vinculado);
    btnMunicipioDescarregamento->setEnabled(!vinculado);
    ajustaEdit(edtMunicipioCarregamento, true);
    btnMunicipioCarregamento->setEnabled(true);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(edtChaveAcesso), static_cast<QLineEdit*>(edtPesoBruto),
                            static_cast<QLineEdit*>(edtValorTotal)})
        ajustaEdit(edit, !vinculado);
}

void TF_MDFeDetalheDocNfe::btnNFeClick()
{
    if (edtNFe->isReadOnly())
        return;
    mdfe::btnPesquisa(QStringLiteral("SELECT N.ID_NOTA_FISCAL \"Código\", N.NUMERO_DOCUMENTO \"Número\", "
                                     "N.NOME_DEST \"Destinatário\", N.SEQUENCIAL_NOTA \"Sequêncial Nota\" "
                                     "FROM MERVA_NFE.NOTA_FISCAL N WHERE ") +
                          condicaoTipo() + QStringLiteral(" ORDER BY N.ID_NOTA_FISCAL"),
                      edtNFe, true);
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
    consulta.setSqlText(QStringLiteral(
        "SELECT N.ID_NOTA_FISCAL, N.SERIE, N.DATA_EMISSAO, N.NOME_DEST, CI.ID_CIDADE, "
        "N.CODIGO_MUNICIPIO_DEST, "
        "N.MUNICIPIO_DEST, N.CHAVE_ACESSO, CI.UF, N.VALOR_TOTAL, N.PESO_BRUTO, N.NUMERO_DOCUMENTO "
        "FROM MERVA_NFE.NOTA_FISCAL N "
        "LEFT JOIN MERVA_FIN.CIDADE CI ON CI.CODIGO_MUNICIPIO_IBGE = N.CODIGO_MUNICIPIO_DEST "
        "WHERE (N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL OR N.CHAVE_ACESSO = :CHAVE_ACESSO)"));
    consulta.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setValue(nfe != 0 ? QVariant(nfe) : QVariant());
    consulta.paramByName(QStringLiteral("CHAVE_ACESSO"))
        .setValue(chave.isEmpty() ? QVariant() : QVariant(chave));
    consulta.open();

    db::Field& idLinha = doc.fieldByName(QStringLiteral("ID_NOTA_FISCAL"));
    if (consulta.isEmpty()) {
        // A key that matches no note unlinks a row that pointed at one.
        if (idLinha.asFloat() != 0) {
            for (const char* campo :
                 {"ID_NOTA_FISCAL", "SERIE", "DATA_EMISSAO", "TOMADOR_RAZAO_SOCIAL", "NUMERO_DOCUMENTO"})
                doc.fieldByName(QLatin1String(campo)).clear();
            doc.fieldByName(QStringLiteral("INFORMAR_CTE_NFE")).setValue(0);
            chkInformarNFeClick();
        }
        return;
    }
    const auto valor = [&](const char* nome) { return consulta.fieldByName(QLatin1String(nome)).value(); };
    const bool mesmaChave =
        valor("CHAVE_ACESSO").toString() == doc.fieldByName(QStringLiteral("CHAVE_ACESSO")).asString();
    const bool mesmoId = valor("ID_NOTA_FISCAL").toDouble() == idLinha.asFloat();
    if (mesmaChave && mesmoId)
        return;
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
        if (VerificaEntidadeAtiva(id.toDouble()) == 0) {
            ui::error(destinatarioInativo());
            throw platform::Abort();
        }
        return;
    }
    ui::warning(QStringLiteral("Destinatário inválido ou não cadastrado."));
    doc.fieldByName(QStringLiteral("DESTINATARIO_ID_ENTIDADE")).clear();
    focaSePuder(edtDestinatario);
    throw platform::Abort();
}
