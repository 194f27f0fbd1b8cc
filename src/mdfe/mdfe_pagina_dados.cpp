#include "mdfe/mdfe_pagina_dados.h"

#include "forms/C_PesquisaGlobal5.h"
#include "forms/exit_handler.h"
#include "forms/key_down_handler.h"
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "frame/U_Utilitarios.h"
#include "mdfe/U_MDFeDetalheLacre.h"
#include "mdfe/mdfe_detalhes_manifesto.h"
#include "mdfe/mdfe_documento_comum.h"
#include "mdfe/mdfe_controles_tela.h"
#include "mdfe/mdfe_editor.h"
#include "mdfe/mdfe_manifesto.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe/mdfe_rotinas.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/query.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/guarded.h"
#include "platform/ui/message_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace mdfe {

namespace {

QToolButton* botaoPesquisa(QWidget* pai, const char* nome)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(QLatin1String(nome));
    b->setIcon(pai->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The description of a classification as the manifest shows it.
QVariant descricaoClassificacao(const QVariant& descricao)
{
    if (descricao.isNull())
        return {};
    return descricao.toString().left(255).toUpper().left(100);
}

// Writes a value only when it differs, so that running the lookups again on an unchanged row (at
// each showing) leaves the row unmodified. The classification's description is display text read
// by the list as typed in the register: only its case differs from the upper-cased lookup.
void atribui(db::Field& campo, const QVariant& valor, Qt::CaseSensitivity caixa = Qt::CaseSensitive)
{
    const QVariant atual = campo.value();
    if (atual.isNull() == valor.isNull() &&
        (valor.isNull() || atual.toString().compare(valor.toString(), caixa) == 0))
        return;
    if (valor.isNull())
        campo.clear();
    else
        campo.setValue(valor);
}

} // namespace

PaginaDados::PaginaDados(EditorDocumentos& editor, const Dados& dados, const Paginas& paginas,
                         QObject* parent)
    : QObject(parent), m_editor(editor), m_dados(dados)
{
    setObjectName(QStringLiteral("pnlDados"));
    ui::DataSource* ds = dados.manifesto;
    const auto edit = [&](QWidget* pai, const char* nome, const char* campo) {
        auto* e = new ui::DBEdit(pai);
        e->setObjectName(QLatin1String(nome));
        e->setDataSource(ds);
        e->setDataField(QLatin1String(campo));
        return e;
    };
    const auto texto = [&](QWidget* pai, const char* nome, const char* campo) {
        auto* t = new ui::DBText(pai);
        t->setObjectName(QLatin1String(nome));
        t->setDataSource(ds);
        t->setDataField(QLatin1String(campo));
        return t;
    };
    const auto combo = [&](QWidget* pai, const char* nome, const char* campo, db::Query* lista,
                           const QString& chave, const QString& descricao) {
        auto* c = new ui::DBLookupComboBox(pai);
        c->setObjectName(QLatin1String(nome));
        c->setListSource(new ui::DataSource(this, lista));
        c->setKeyField(chave);
        c->setListField(descricao);
        c->setDataSource(ds);
        c->setDataField(QLatin1String(campo));
        return c;
    };

    // "Dados": the manifest's kind beside its loading, cargo and product.
    QWidget* pd = paginas.paginaDados;
    const auto linha = [&](QGridLayout* grade, const QString& rotulo, std::initializer_list<QWidget*> controles) {
        const int l = grade->rowCount();
        grade->addWidget(rotuloDe(*controles.begin(), rotulo), l, 0);
        auto* caixa = new QHBoxLayout;
        for (QWidget* c : controles)
            caixa->addWidget(c);
        grade->addLayout(caixa, l, 1);
    };
    QGridLayout* geral = paginas.dados;
    QGridLayout* carga = paginas.dadosCarga;
    const QString codigo = QStringLiteral("CODIGO");
    const QString descricao = QStringLiteral("DESCRICAO");
    lcbModalidade = combo(pd, "lcbModalidade", "MODALIDADE_TRANSPORTE", dados.modalidade, codigo, descricao);
    linha(geral, QStringLiteral("Modalidade"), {lcbModalidade});
    txtModoEmissao = texto(pd, "txtModoEmissao", "DESC_FORMA_EMISSAO");
    linha(geral, QStringLiteral("Modo Emissão"), {txtModoEmissao});
    lcbTipoEmitente = combo(pd, "lcbTipoEmitente", "TIPO_EMITENTE", dados.tipoEmitente, codigo, descricao);
    linha(geral, QStringLiteral("Tipo Emitente"), {lcbTipoEmitente});
    DBLookupComboBoxtipo =
        combo(pd, "DBLookupComboBoxtipo", "TIPO_TRANSPORTADOR", dados.tipoTransportador, codigo, descricao);
    linha(geral, QStringLiteral("Tipo Transportador"), {DBLookupComboBoxtipo});

    const QString cep = QStringLiteral("00000-000");
    QWidget* carregamento = paginas.pnlCEPCarregamento;
    edtCEPInicial = edit(carregamento, "edtCEPInicial", "CEP_INICIAL");
    larguraFixa(edtCEPInicial, cep);
    btnCEP_INICIAL = botaoPesquisa(carregamento, "btnCEP_INICIAL");
    if (auto* caixa = qobject_cast<QHBoxLayout*>(carregamento->layout())) {
        caixa->addWidget(rotuloDe(edtCEPInicial, QStringLiteral("CEP Inicial")));
        caixa->addWidget(edtCEPInicial);
        caixa->addWidget(btnCEP_INICIAL);
        caixa->addStretch(1);
    }
    edtCEPFinal = edit(pd, "edtCEPFinal", "CEP_FINAL");
    larguraFixa(edtCEPFinal, cep);
    btnCEPFinal = botaoPesquisa(pd, "btnCEPFinal");
    auto* fimCep = new QWidget(pd);
    linha(carga, QStringLiteral("CEP Final"), {edtCEPFinal, btnCEPFinal, fimCep});
    fimCep->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cbxTipoCarga = combo(pd, "cbxTipoCarga", "TIPO_CARGA", dados.tipoCarga, QStringLiteral("Código"),
                         QStringLiteral("Descrição"));
    linha(carga, QStringLiteral("Tipo da Carga"), {cbxTipoCarga});
    edtProdutoPredominante = edit(pd, "edtProdutoPredominante", "CODIGO_PRODUTO");
    larguraFixa(edtProdutoPredominante, QStringLiteral("0000000000"));
    btnProdutoPredominante = botaoPesquisa(pd, "btnProdutoPredominante");
    edtProdutoPredominanteDesc = edit(pd, "edtProdutoPredominanteDesc", "PRODUTO_PREDOMINANTE");
    linha(carga, QStringLiteral("Produto Predominante"),
          {edtProdutoPredominante, btnProdutoPredominante, edtProdutoPredominanteDesc});
    edtClassificacaoFiscal = edit(pd, "edtClassificacaoFiscal", "CODIGO_CLASSIFICACAO");
    larguraFixa(edtClassificacaoFiscal, QStringLiteral("0000000000"));
    btnClassificacaoFiscal = botaoPesquisa(pd, "btnClassificacaoFiscal");
    txtNCM = texto(pd, "txtNCM", "CODIGO_NCM");
    auto* rotuloNcm = rotuloDe(txtNCM, QStringLiteral("Código NCM"));
    txtNCM->setMinimumWidth(txtNCM->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    linha(carga, QStringLiteral("Classificação Fiscal"), {edtClassificacaoFiscal, btnClassificacaoFiscal, rotuloNcm, txtNCM});
    rotuloNcm->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rotuloNcm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The classification's description (up to 100 characters) takes two lines of its own, always.
    txtClassificacao = texto(pd, "txtClassificacao", "DESCRICAO_CLASSIFICACAO_FISCAL");
    txtClassificacao->setWordWrap(true);
    txtClassificacao->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtClassificacao->setFixedHeight(2 * txtClassificacao->fontMetrics().lineSpacing() + 4);
    textoElastico(txtClassificacao);
    carga->addWidget(txtClassificacao, carga->rowCount(), 1);
    edtGTIN = edit(pd, "edtGTIN", "GTIN");
    larguraFixa(edtGTIN, QStringLiteral("00000000000000"));
    auto* fimGtin = new QWidget(pd);
    linha(carga, QStringLiteral("GTIN"), {edtGTIN, fimGtin});
    fimGtin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // "Totais".
    QWidget* pt = paginas.paginaTotais;
    pnlTotais = new QWidget(pt);
    pnlTotais->setObjectName(QStringLiteral("pnlTotais"));
    auto* quantidades = new QGridLayout(pnlTotais);
    quantidades->setContentsMargins(0, 0, 0, 0);
    const auto quantidade = [&](const char* nome, const char* campo, const QString& rotulo) {
        auto* t = texto(pnlTotais, nome, campo);
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        textoElastico(t, t->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
        const int l = quantidades->rowCount();
        quantidades->addWidget(rotuloDe(t, rotulo), l, 0);
        quantidades->addWidget(t, l, 1);
        return t;
    };
    txtQtdeCTe = quantidade("txtQtdeCTe", "TOTAL_QUANTIDADE_CTE", QStringLiteral("Quantidade CTe"));
    txtQtdeCt = quantidade("txtQtdeCt", "TOTAL_QUANTIDADE_CT", QStringLiteral("Quantidade CT Papel"));
    txtQtdeNfe = quantidade("txtQtdeNfe", "TOTAL_QUANTIDADE_NFE", QStringLiteral("Quantidade NFe"));
    txtQtdeNf = quantidade("txtQtdeNf", "TOTAL_QUANTIDADE_NF", QStringLiteral("Quantidade NF Papel"));
    quantidades->setColumnStretch(2, 1);
    QGridLayout* totais = paginas.totais;
    totais->addWidget(pnlTotais, totais->rowCount(), 0, 1, 2);
    lcbUnMedida =
        combo(pt, "lcbUnMedida", "TOTAL_UNIDADE_MEDIDA_CARGA", dados.unidadeMedida, codigo, descricao);
    {
        const int l = totais->rowCount();
        totais->addWidget(rotuloDe(lcbUnMedida, QStringLiteral("Unidade Medida")), l, 0);
        totais->addWidget(lcbUnMedida, l, 1, Qt::AlignLeft);
    }
    // The values of the panel line up with the cargo value and weight above them.
    int rotulos = 0;
    for (const QLabel* rotulo : pt->findChildren<QLabel*>())
        if (rotulo->buddy())
            rotulos = std::max(rotulos, rotulo->sizeHint().width());
    quantidades->setColumnMinimumWidth(0, rotulos);
    totais->setColumnMinimumWidth(0, rotulos);
    totais->setColumnStretch(1, 1);
    grpLacres = new QGroupBox(QStringLiteral("Lacres"), pt);
    grpLacres->setObjectName(QStringLiteral("grpLacres"));
    auto* lacres = new QVBoxLayout(grpLacres);
    auto* botoes = new QHBoxLayout;
    const auto botao = [&](const char* nome, const QString& dica) {
        auto* b = new QToolButton(grpLacres);
        b->setObjectName(QLatin1String(nome));
        b->setToolTip(dica);
        b->setText(dica);
        botoes->addWidget(b);
        return b;
    };
    btnIncluirLacre = botao("btnIncluirLacre", QStringLiteral("Inclui Lacre"));
    btnExcluiLacre = botao("btnExcluiLacre", QStringLiteral("Exclui Lacre"));
    botoes->addStretch(1);
    grdLacres = new ui::DBGrid(grpLacres);
    grdLacres->setObjectName(QStringLiteral("grdLacres"));
    grdLacres->setDataSource(dados.dsLacre);
    ui::DataSetModel::ColumnDef lacre;
    lacre.fieldName = QStringLiteral("LACRE");
    lacre.title = QStringLiteral("Lacre");
    lacre.name = QStringLiteral("LACRE");
    grdLacres->setColumns({lacre});
    grdLacres->setReadOnly(true);
    lacres->addLayout(botoes);
    lacres->addWidget(grdLacres, 1);
    totais->addWidget(grpLacres, totais->rowCount(), 0, 1, 2);

    // "Observações".
    QWidget* po = paginas.paginaObservacao;
    auto* observacoes = new QVBoxLayout(po);
    const auto memo = [&](const char* nome, const char* campo, const QString& grupo) {
        auto* caixa = new QGroupBox(grupo, po);
        auto* m = new ui::DBMemo(caixa);
        m->setObjectName(QLatin1String(nome));
        m->setDataSource(ds);
        m->setDataField(QLatin1String(campo));
        (new QVBoxLayout(caixa))->addWidget(m);
        observacoes->addWidget(caixa, 1);
        return m;
    };
    mmObservacoesGerais =
        memo("mmObservacoesGerais", "INFORMACAO_COMPLEMENTAR", QStringLiteral("Observações Gerais"));
    mmInformacoesFisco = memo("mmInformacoesFisco", "INFORMACAO_FISCO",
                              QStringLiteral("Informações Adicionais de Interesse do Fisco"));

    forms::setOnExit(edtProdutoPredominante, [this](QObject*) { edtProdutoPredominanteExit(); });
    ligaF3(edtProdutoPredominante, btnProdutoPredominante);
    ui::connectGuarded(btnProdutoPredominante, &QToolButton::clicked, this,
                       &PaginaDados::btnProdutoPredominanteClick);
    forms::setOnExit(edtClassificacaoFiscal, [this](QObject*) { edtClassificacaoFiscalExit(); });
    ligaF3(edtClassificacaoFiscal, btnClassificacaoFiscal);
    ui::connectGuarded(btnClassificacaoFiscal, &QToolButton::clicked, this,
                       &PaginaDados::btnClassificacaoFiscalClick);
    forms::setOnExit(edtCEPInicial, [this](QObject*) { edtCEPInicialExit(); });
    ligaF3(edtCEPInicial, btnCEP_INICIAL);
    ui::connectGuarded(btnCEP_INICIAL, &QToolButton::clicked, this, &PaginaDados::btnCEP_INICIALClick);
    forms::setOnExit(edtCEPFinal, [this](QObject*) { edtCEPFinalExit(); });
    ligaF3(edtCEPFinal, btnCEPFinal);
    ui::connectGuarded(btnCEPFinal, &QToolButton::clicked, this, &PaginaDados::btnCEPFinalClick);
    dados.totais->afterOpen = [this](db::DataSet& ds) { Q_TotaisAfterOpen(ds); };
    ui::connectGuarded(btnIncluirLacre, &QToolButton::clicked, this, &PaginaDados::btnIncluirLacreClick);
    ui::connectGuarded(btnExcluiLacre, &QToolButton::clicked, this, &PaginaDados::btnExcluiLacreClick);
}

PaginaDados::~PaginaDados() = default;

db::DataSet& PaginaDados::manifesto() const
{
    return m_editor.manifesto();
}

void PaginaDados::habilitaDadosProduto(bool editavel)
{
    for (ui::DBEdit* e : {edtProdutoPredominanteDesc, edtClassificacaoFiscal, edtGTIN})
        AjustaEdicaoCampo(e, editavel);
    btnProdutoPredominante->setEnabled(editavel);
    btnClassificacaoFiscal->setEnabled(editavel);
}

void PaginaDados::preencheClassificacao(const QVariant& chave, const QString& coluna)
{
    db::DataSet& m = manifesto();
    const QString tabela = QStringLiteral("MERVA_FIS.CLASSIFICACAO_FISCAL");
    const auto busca = [&](const char* campo) {
        return BuscaValorCampo(tabela, QLatin1String(campo), coluna, QString(), chave);
    };
    atribui(m.fieldByName(QStringLiteral("DESCRICAO_CLASSIFICACAO_FISCAL")),
            descricaoClassificacao(busca("DESCRICAO")), Qt::CaseInsensitive);
    atribui(m.fieldByName(QStringLiteral("CODIGO_NCM")), busca("CODIGO_NCM"));
    if (coluna == QLatin1String("ID_CLASSIFICACAO_FISCAL"))
        atribui(m.fieldByName(QStringLiteral("CODIGO_CLASSIFICACAO")), busca("CODIGO_CLASSIFICACAO"));
    else
        atribui(m.fieldByName(QStringLiteral("ID_CLASSIFICACAO_FISCAL")), busca("ID_CLASSIFICACAO_FISCAL"));
}

void PaginaDados::edtProdutoPredominanteExit()
{
    db::DataSet& m = manifesto();
    const db::Field& codigo = m.fieldByName(QStringLiteral("CODIGO_PRODUTO"));
    if (vazio(codigo)) {
        habilitaDadosProduto(true);
        return;
    }
    const QString produto = QStringLiteral("MERVA_VEN.PRODUTO");
    const QVariant descricao = BuscaValorCampo(produto, QStringLiteral("DESCRICAO"),
                                               QStringLiteral("CODIGO_PRODUTO"), QString(), codigo.value());
    const auto limpa = [&](const char* nome) { atribui(m.fieldByName(QLatin1String(nome)), QVariant()); };
    if (descricao.isNull()) {
        for (const char* nome : {"PRODUTO_PREDOMINANTE", "ID_CLASSIFICACAO_FISCAL", "GTIN",
                                 "CODIGO_CLASSIFICACAO", "CODIGO_NCM"})
            limpa(nome);
        ui::warning(QStringLiteral("ATENÇÃO! Produto não localizado, por favor verifique!"));
        habilitaDadosProduto(true);
        documento::focaSePuder(edtProdutoPredominante);
        return;
    }
    atribui(m.fieldByName(QStringLiteral("PRODUTO_PREDOMINANTE")), descricao);
    const QVariant classificacao =
        BuscaValorCampo(produto, QStringLiteral("ID_CLASSIFICACAO_FISCAL"), QStringLiteral("CODIGO_PRODUTO"),
                        QString(), codigo.value());
    atribui(m.fieldByName(QStringLiteral("ID_CLASSIFICACAO_FISCAL")), classificacao);
    if (!classificacao.isNull()) {
        preencheClassificacao(classificacao, QStringLiteral("ID_CLASSIFICACAO_FISCAL"));
    } else {
        for (const char* nome : {"DESCRICAO_CLASSIFICACAO_FISCAL", "CODIGO_CLASSIFICACAO", "CODIGO_NCM"})
            limpa(nome);
    }
    // As the save checks do, the lookup takes the digits of the code; letters in it must not fail here.
    const QString gtin = BuscaGTINProduto(m.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(),
                                          SomenteNumeros(codigo.asString()).toInt());
    atribui(m.fieldByName(QStringLiteral("GTIN")), gtin.isEmpty() ? QVariant() : QVariant(gtin));
    habilitaDadosProduto(false);
}

void PaginaDados::btnProdutoPredominanteClick()
{
    if (!btnProdutoPredominante->isEnabled())
        return;
    btnPesquisa(sql::pesquisaProdutos(), edtProdutoPredominante, true);
}

void PaginaDados::btnClassificacaoFiscalClick()
{
    documento::focaSePuder(edtClassificacaoFiscal);
    const QVariant escolhido =
        pesquisaGlobal5().Open(sql::pesquisaClassificacoesFiscais(), 1, 3, 1, pgWordSearch);
    if (escolhido.isNull())
        return;
    manifesto().fieldByName(QStringLiteral("CODIGO_CLASSIFICACAO")).setValue(escolhido.toLongLong());
    edtClassificacaoFiscalExit();
}

void PaginaDados::edtClassificacaoFiscalExit()
{
    db::DataSet& m = manifesto();
    const db::Field& codigo = m.fieldByName(QStringLiteral("CODIGO_CLASSIFICACAO"));
    if (vazio(codigo)) {
        for (const char* nome : {"DESCRICAO_CLASSIFICACAO_FISCAL", "ID_CLASSIFICACAO_FISCAL", "CODIGO_NCM"})
            atribui(m.fieldByName(QLatin1String(nome)), QVariant());
        return;
    }
    preencheClassificacao(codigo.value(), QStringLiteral("CODIGO_CLASSIFICACAO"));
}

void PaginaDados::verificaCep(const char* campo)
{
    const db::Field& cep = manifesto().fieldByName(QLatin1String(campo));
    if (vazio(cep))
        return;
    if (BuscaValorCampo(QStringLiteral("MERVA_FIN.CEP"), QStringLiteral("CEP"), QStringLiteral("CEP"),
                        QString(), cep.value())
            .isNull())
        ui::warning(QStringLiteral("Atenção! CEP Não Cadastrado!"));
}

void PaginaDados::edtCEPInicialExit()
{
    verificaCep("CEP_INICIAL");
}

void PaginaDados::edtCEPFinalExit()
{
    verificaCep("CEP_FINAL");
}

void PaginaDados::pesquisaCep(ui::DBEdit* edit, const char* campoUf)
{
    // The state as typed is a bound value, whatever it holds.
    const QString uf = manifesto().fieldByName(QLatin1String(campoUf)).asString();
    db::Params parametros;
    if (!uf.trimmed().isEmpty())
        parametros.add(QStringLiteral("UF")).setAsString(uf);
    btnPesquisa(sql::pesquisaCeps(!uf.trimmed().isEmpty()), edit, true, parametros);
}

void PaginaDados::btnCEP_INICIALClick()
{
    if (btnCEP_INICIAL->isEnabled())
        pesquisaCep(edtCEPInicial, "UF_CARREGAMENTO_INICIAL");
}

void PaginaDados::btnCEPFinalClick()
{
    if (btnCEPFinal->isEnabled())
        pesquisaCep(edtCEPFinal, "UF_DESCARREGAMENTO_FINAL");
}

void PaginaDados::Q_TotaisAfterOpen(db::DataSet& DataSet)
{
    for (const char* nome : {"VALOR_TOTAL_CARGA", "PESO_TOTAL_CARGA"})
        DataSet.fieldByName(QLatin1String(nome)).setDisplayFormat(QStringLiteral(",0.00"));
}

void PaginaDados::mostraTotais(const QVariant& idMdfe)
{
    if (manifesto().inEditOrInsert())
        m_dados.objeto->atualizaTotais(false);
    else
        detalhes::reabre(*m_dados.totais, idMdfe);
    detalhes::reabre(*m_dados.unidadeMedida, QVariant());
    lcbUnMedida->reload();
}

void PaginaDados::atualizaDetalhesTotais(const QVariant& idMdfe)
{
    detalhes::reabre(*m_dados.lacre, idMdfe);
    if (!manifesto().inEditOrInsert())
        manifesto().edit();
    m_dados.objeto->atualizaTotais(true);
    m_editor.gravaManifestoAntesDoDetalhe();
}

void PaginaDados::btnIncluirLacreClick()
{
    editaDetalhe(m_editor, *btnIncluirLacre, *m_dados.formLacre, *m_dados.lacre, AcaoRegistro::Novo);
}

void PaginaDados::btnExcluiLacreClick()
{
    editaDetalhe(m_editor, *btnExcluiLacre, *m_dados.formLacre, *m_dados.lacre, AcaoRegistro::Exclui);
}

} // namespace mdfe
