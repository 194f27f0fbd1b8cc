#include "mdfe/mdfe_inclusao.h"

#include "forms/C_PesquisaGlobal5.h"
#include "frame/U_MERVA.h"
#include "mdfe/U_MDFeDetalheSeguro.h"
#include "mdfe/mdfe_detalhes_manifesto.h"
#include "mdfe/mdfe_pagina_documentos.h"
#include "mdfe/mdfe_pagina_transporte.h"
#include "mdfe/mdfe_sql.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/message_dialogs.h"

#include <QTabBar>
#include <QToolButton>
#include <array>

namespace mdfe {

namespace {

bool semValor(const QVariant& valor)
{
    return valor.isNull() || valor.toString().trimmed().isEmpty() || valor.toString() == QLatin1String("0");
}

QVariant comoNumero(const db::Field& campo)
{
    return campo.isNull() ? QVariant() : QVariant(campo.asInteger());
}

QString veiculo(int n)
{
    return QStringLiteral("VEICULO%1_CODIGO").arg(n);
}

db::Query* verificacao(QObject* dono, const char* nome, const QString& sql)
{
    auto* q = new db::Query(dono);
    q->setObjectName(QLatin1String(nome));
    q->setSqlText(sql);
    return q;
}

bool existe(db::Query& q, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    q.close();
    for (const auto& [nome, valor] : valores)
        q.paramByName(QLatin1String(nome)).setValue(valor.toString().isEmpty() ? QVariant() : valor);
    q.open();
    return !q.isEmpty();
}

// Adds one row to a detail data set and writes it at once; a refused row leaves nothing behind.
void insereLinha(db::Query& detalhe, const QVariant& idMdfe,
                 const std::function<void(db::DataSet&)>& preenche)
{
    if (!detalhe.active())
        detalhes::reabre(detalhe, idMdfe);
    detalhe.append();
    try {
        preenche(detalhe);
        detalhe.post();
        detalhe.applyAndCommitUpdates();
    } catch (...) {
        detalhe.cancelUpdates();
        throw;
    }
}

} // namespace

InclusaoDocumentos::InclusaoDocumentos(EditorDocumentos& editor, const Dados& dados, QObject* parent)
    : QObject(parent), m_editor(editor), m_dados(dados)
{
    setObjectName(QStringLiteral("InclusaoDocumentos"));
    q_validaCiot = verificacao(this, "q_validaCiot", sql::ciotDoManifesto());
    Q_ValidaSeguro = verificacao(this, "Q_ValidaSeguro",
                                 // A policy without a number is the same policy of the same insurer, so that
                                 // importing again does not repeat it.
                                 sql::seguroDoManifesto());
    Q_ValidaAverbacao = verificacao(this, "Q_ValidaAverbacao", sql::averbacaoDoSeguro());
    q_validaContratante = verificacao(this, "q_validaContratante", sql::contratanteDoManifesto());
}

InclusaoDocumentos::~InclusaoDocumentos() = default;

db::DataSet& InclusaoDocumentos::manifesto() const
{
    return m_editor.manifesto();
}

QVariant InclusaoDocumentos::idMdfe() const
{
    return manifesto().fieldByName(QStringLiteral("ID_MDFE")).value();
}

bool InclusaoDocumentos::abaNFe() const
{
    return m_dados.documentos->tbcDocumentos->currentIndex() == PaginaDocumentos::AbaNFe;
}

// ------------------------------------------------------------------------------------------------
// Inclusion

void InclusaoDocumentos::btnIncluirRomaneioViagemClick()
{
    PaginaDocumentos& pagina = *m_dados.documentos;
    if (!pagina.btnIncluirRomaneioViagem->isEnabled() ||
        pagina.tbcDocumentos->currentIndex() == PaginaDocumentos::AbaCTPapel)
        return;
    if (manifesto().state() == db::DataSetState::Insert)
        m_editor.gravaManifestoAntesDoDetalhe();
    pagina.grdDocumentos->setFocus();
    const QVariant escolhido = pesquisaGlobal5().Open(
        abaNFe() ? sql::pesquisaRomaneios() : sql::pesquisaViagens(), 1, 2, 3, pgWordSearch);
    if (escolhido.isNull())
        return;
    incluiRomaneioViagem(escolhido.toLongLong());
}

void InclusaoDocumentos::incluiRomaneioViagem(qint64 id)
{
    db::DataSet& m = manifesto();
    db::Query& documentos = *m_dados.documentos->Q_Documentos;
    if (!documentos.active())
        m_dados.documentos->configuraGridDocumentos();
    const bool romaneio = abaNFe();
    std::array<QVariant, 4> veiculos;
    for (int n = 1; n <= 4; ++n)
        veiculos[n - 1] = m.fieldByName(veiculo(n)).value();
    try {
        documentos.database().connection().runAtomically(
            [&] { romaneio ? incluiRomaneio(id) : incluiViagem(id); });
    } catch (...) {
        // Nothing of this inclusion stays: the manifest is as it was before it.
        documentos.cancelUpdates();
        m_dados.motorista->cancelUpdates();
        if (!m.inEditOrInsert())
            m.edit();
        for (int n = 1; n <= 4; ++n)
            m.fieldByName(veiculo(n)).setValue(veiculos[n - 1]);
        try {
            m_dados.atualizaDetalhesTotais();
        } catch (...) {
            // The refused row's message is the one to report.
        }
        throw;
    }
    m_dados.atualizaDetalhesTotais();
    ui::information(romaneio ? QStringLiteral("Romaneio Incluído com Sucesso.")
                             : QStringLiteral("Viagem Incluída com Sucesso."));
}

void InclusaoDocumentos::incluiRomaneio(qint64 romaneio)
{
    db::Query notas;
    notas.setSqlText(sql::notasDoRomaneio());
    notas.paramByName(QStringLiteral("ROMANEIO")).setAsInteger(romaneio);
    notas.open();
    for (notas.first(); !notas.eof(); notas.next()) {
        gravaDocumento(notas, 3,
                       {{"ID_NOTA_FISCAL", "ID_NOTA_FISCAL"},
                        {"VALOR_TOTAL_CARGA", "VALOR_TOTAL"},
                        {"PESO_TOTAL_CARGA", "PESO_BRUTO"},
                        {"MUNICIPIO_DESCARREGAMENTO_ID", "ID_CIDADE"},
                        {"MUNICIPIO_DESCARREGAMENTO_COD", "CODIGO_MUNICIPIO_DEST"},
                        {"SEQUENCIAL_PEDIDO", "SEQUENCIAL_PEDIDO"}},
                       "MUNICIPIO_DEST", [&](db::DataSet& d) {
                           d.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).setValue(romaneio);
                       });
    }

    // The romaneio's seal number is not taken.
    db::Query condutor;
    condutor.setSqlText(sql::condutorDoRomaneio());
    condutor.paramByName(QStringLiteral("ROMANEIO")).setAsInteger(romaneio);
    condutor.paramByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
    condutor.open();
    if (condutor.isEmpty())
        return;
    assumeVeiculoPrincipal(condutor.fieldByName(QStringLiteral("CODIGO_VEICULO")).value());
    gravaMotorista(condutor);
}

void InclusaoDocumentos::incluiViagem(qint64 viagem)
{
    db::Query ctes;
    ctes.setSqlText(sql::ctesDaViagem());
    ctes.paramByName(QStringLiteral("VIAGEM")).setAsInteger(viagem);
    ctes.open();
    for (ctes.first(); !ctes.eof(); ctes.next()) {
        gravaDocumento(ctes, 1,
                       {{"ID_CTE", "ID_CTE"},
                        {"VALOR_TOTAL_CARGA", "VALOR_TOTAL"},
                        {"PESO_TOTAL_CARGA", "PESO_TOTAL"},
                        {"MUNICIPIO_DESCARREGAMENTO_ID", "ID_CIDADE_FIM_PRESTACAO"},
                        {"MUNICIPIO_DESCARREGAMENTO_COD", "CODIGO_MUNICIPIO_IBGE"},
                        {"ID_CTE_VIAGEM_PEDIDO", "ID_CTE_VIAGEM_PEDIDO"}},
                       "DESCRICAO", {});
    }

    db::Query condutores;
    condutores.setSqlText(sql::condutoresDaViagem());
    condutores.paramByName(QStringLiteral("VIAGEM")).setAsInteger(viagem);
    condutores.paramByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
    condutores.open();
    if (condutores.isEmpty())
        return;
    condutores.first();
    if (assumeVeiculoPrincipal(condutores.fieldByName(QStringLiteral("CODIGO_VEICULO")).value())) {
        for (int n = 2; n <= 4; ++n) {
            const QVariant reboque =
                condutores.fieldByName(QStringLiteral("CODIGO_VEICULO%1").arg(n)).value();
            if (!semValor(reboque))
                manifesto().fieldByName(veiculo(n)).setValue(reboque);
        }
    }
    for (; !condutores.eof(); condutores.next())
        gravaMotorista(condutores);
}

void InclusaoDocumentos::gravaDocumento(const db::DataSet& origem, int modeloTipo,
                                        std::initializer_list<Copia> campos, const char* municipio,
                                        const std::function<void(db::DataSet&)>& completa)
{
    // The row's checks are the documents page's, for the tab on display.
    insereLinha(*m_dados.documentos->Q_Documentos, idMdfe(), [&](db::DataSet& d) {
        const auto de = [&](const char* nome) -> const db::Field& {
            return origem.fieldByName(QLatin1String(nome));
        };
        const auto para = [&](const char* nome) -> db::Field& { return d.fieldByName(QLatin1String(nome)); };
        para("INFORMAR_CTE_NFE").setValue(1);
        para("MODELO_TIPO").setValue(modeloTipo);
        for (const char* comum : {"CHAVE_ACESSO", "NUMERO_DOCUMENTO", "DATA_EMISSAO"})
            para(comum).setValue(de(comum).value());
        para("SERIE").setValue(comoNumero(de("SERIE")));
        for (const Copia& c : campos)
            para(c.para).setValue(de(c.de).value());
        para("MUNICIPIO_DESCARREGAMENTO_NOM").setValue(de(municipio).asString().toUpper());
        if (completa)
            completa(d);
    });
}

void InclusaoDocumentos::gravaMotorista(const db::Query& condutor)
{
    const auto de = [&](const char* nome) { return condutor.fieldByName(QLatin1String(nome)).value(); };
    insereLinha(*m_dados.motorista, idMdfe(), [&](db::DataSet& d) {
        d.fieldByName(QStringLiteral("ID_ENTIDADE")).setValue(de("ID_MOTORISTA"));
        d.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).setValue(de("CODIGO_FUNCIONARIO"));
        d.fieldByName(QStringLiteral("NOME")).setValue(de("NOME_MOTORISTA"));
        d.fieldByName(QStringLiteral("CPF")).setValue(de("CPF_MOTORISTA"));
    });
}

bool InclusaoDocumentos::assumeVeiculoPrincipal(const QVariant& codigo)
{
    db::DataSet& m = manifesto();
    if (semValor(codigo) || !semValor(m.fieldByName(veiculo(1)).value()))
        return false;
    if (!m.inEditOrInsert())
        m.edit();
    // Only the code: "Transporte" fills the vehicle's data when it shows, and takes it then for a
    // change of the main vehicle (its registered driver replaces the manifest's drivers).
    m.fieldByName(veiculo(1)).setValue(codigo);
    return true;
}

// ------------------------------------------------------------------------------------------------
// Group deletes

void InclusaoDocumentos::excluiDocumentosRomaneio(const QVariant& sequencialRomaneio)
{
    if (ui::confirmation(QStringLiteral(
            "Esse Documento foi adicionado através de um romaneio, ao excluir esse registro serão excluídos "
            "os demais documentos que estão no mesmo romaneio. Deseja continuar?")) != ui::Button::Yes)
        return;
    excluiEmGrupo([&] {
        db::Query romaneio;
        romaneio.setSqlText(sql::romaneioComMotorista());
        romaneio.paramByName(QStringLiteral("ROMANEIO")).setValue(sequencialRomaneio);
        romaneio.open();
        if (!romaneio.isEmpty()) {
            // The inclusion takes no seal, so every seal of the manifest is the user's and stays.
            db::Query bloco;
            bloco.setSqlText(sql::excluiRomaneio());
            bloco.paramByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
            bloco.paramByName(QStringLiteral("ROMANEIO")).setValue(sequencialRomaneio);
            bloco.paramByName(QStringLiteral("ID_MOTORISTA"))
                .setValue(romaneio.fieldByName(QStringLiteral("ID_MOTORISTA")).value());
            bloco.execSql();
        }
    });
    ui::information(QStringLiteral("Documentos do Romaneio Excluídos com Sucesso."));
}

void InclusaoDocumentos::excluiDocumentosViagem(const QVariant& idCteViagemPedido)
{
    if (ui::confirmation(QStringLiteral("Esse Documento foi adicionado através de uma Viagem, ao excluir "
                                        "esse registro serão excluídos os "
                                        "demais documentos que estão na mesma Viagem. Deseja continuar?")) !=
        ui::Button::Yes)
        return;
    excluiEmGrupo([&] {
        const QVariant lida =
            BuscaValorCampo(QStringLiteral("MERVA_FIS.CTE_VIAGEM_PEDIDO"), QStringLiteral("ID_CTE_VIAGEM"),
                            QStringLiteral("ID_CTE_VIAGEM_PEDIDO"), QString(), idCteViagemPedido);
        bool numero = false;
        const qint64 viagem = lida.toLongLong(&numero);
        if (lida.isNull() || !numero)
            throw platform::Error(QStringLiteral("Não foi possível localizar a viagem do documento."));
        // A trip without driver rows still takes its documents away; its driver delete finds nothing.
        db::Query bloco;
        bloco.setSqlText(sql::excluiViagem());
        bloco.paramByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
        bloco.paramByName(QStringLiteral("ID_CTE_VIAGEM")).setAsInteger(viagem);
        bloco.execSql();
    });
}

void InclusaoDocumentos::excluiEmGrupo(const std::function<void()>& exclui)
{
    // The lists, totals and vehicles follow also a failed delete.
    try {
        exclui();
    } catch (...) {
        try {
            fimExclusao();
        } catch (...) {
            // The failed delete is the one to report.
        }
        throw;
    }
    fimExclusao();
}

void InclusaoDocumentos::fimExclusao()
{
    m_dados.atualizaDetalhesTotais();
    db::DataSet& m = manifesto();
    if (!m_dados.documentos->Q_Documentos->isEmpty() ||
        m.fieldByName(QStringLiteral("ORIGEM")).asString() != QLatin1String("M") ||
        semValor(m.fieldByName(veiculo(1)).value()))
        return;
    if (!m.inEditOrInsert())
        m.edit();
    m.fieldByName(veiculo(1)).clear();
    m_dados.transporte->edtVeiculoExit();
}

// ------------------------------------------------------------------------------------------------
// Import from the manifest's CT-e

void InclusaoDocumentos::importaDadosCTe()
{
    db::Query ctes;
    ctes.setSqlText(sql::ctesDoManifesto());
    ctes.paramByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
    ctes.open();

    for (ctes.first(); !ctes.eof(); ctes.next()) {
        const QVariant rntrc = ctes.fieldByName(QStringLiteral("MRODO_RNTRC")).value();
        if (rntrc.toString().trimmed().isEmpty())
            continue;
        db::DataSet& m = manifesto();
        if (!m.inEditOrInsert())
            m.edit();
        m.fieldByName(QStringLiteral("RNTRC")).setValue(rntrc);
        break;
    }
    importaCiot(ctes);
    importaValesPedagio();
    importaSeguros();
    importaContratantes(ctes);
}

void InclusaoDocumentos::importaCiot(db::Query& ctes)
{
    for (ctes.first(); !ctes.eof(); ctes.next()) {
        const QVariant registro = ctes.fieldByName(QStringLiteral("REGISTRO_CIOT")).value();
        if (registro.toString().trimmed().isEmpty() ||
            existe(*q_validaCiot, {{"ID_MDFE", idMdfe()}, {"REGISTRO_CIOT", registro}}))
            continue;
        insereLinha(*m_dados.ciot, idMdfe(), [&](db::DataSet& d) {
            d.fieldByName(QStringLiteral("CNPJ_RESPONSAVEL_CIOT"))
                .setValue(ctes.fieldByName(QStringLiteral("CNPJ_RESPONSAVEL_CIOT")).value());
            d.fieldByName(QStringLiteral("REGISTRO_CIOT")).setValue(registro);
        });
    }
}

void InclusaoDocumentos::importaValesPedagio()
{
    // Decided once, when the vouchers are read: two CT-e with the same new voucher give two rows.
    db::Query vales;
    vales.setSqlText(sql::valesPedagioNovos());
    vales.paramByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
    vales.open();
    for (vales.first(); !vales.eof(); vales.next()) {
        const auto de = [&](const char* nome) { return vales.fieldByName(QLatin1String(nome)).value(); };
        insereLinha(*m_dados.valePedagio, idMdfe(), [&](db::DataSet& d) {
            d.fieldByName(QStringLiteral("VALE_PEDAGIO_FORNECEDOR_CNPJ")).setValue(de("CNPJ_FORNECEDOR"));
            d.fieldByName(QStringLiteral("VALE_PEDAGIO_RESPONSAVEL_CNPJ")).setValue(de("CNPJ_PAGAMENTO"));
            d.fieldByName(QStringLiteral("VALE_PEDAGIO_NUM_COMPROVANTE")).setValue(de("NUMERO_COMPROVANTE"));
            d.fieldByName(QStringLiteral("VALOR")).setValue(de("VALOR_VALE_PEDAGIO"));
        });
    }
    detalhes::reabre(*m_dados.valePedagio, idMdfe());
}

void InclusaoDocumentos::importaSeguros()
{
    db::Query seguros;
    seguros.setSqlText(sql::segurosDosCtes());
    seguros.paramByName(QStringLiteral("ID_MDFE")).setValue(idMdfe());
    seguros.open();
    db::Query& apolices = *m_dados.seguro;
    db::Query& averbacoes = *m_dados.formSeguro->Q_Averbacao;
    for (seguros.first(); !seguros.eof(); seguros.next()) {
        const auto de = [&](const char* nome) { return seguros.fieldByName(QLatin1String(nome)).value(); };
        QVariant idSeguro;
        if (existe(*Q_ValidaSeguro, {{"ID_MDFE", idMdfe()},
                                     {"NUMERO_APOLICE", de("NUMERO_APOLICE")},
                                     {"CNPJ_SEGURADORA", de("CNPJ_SEGURADORA")}})) {
            idSeguro = Q_ValidaSeguro->fieldByName(QStringLiteral("ID_MDFE_SEGURO")).value();
        } else {
            const QString responsavel = de("RESPONSAVEL_SEGURO").toString();
            QVariant cnpjResponsavel;
            if (responsavel == QLatin1String("4"))
                cnpjResponsavel = manifesto().fieldByName(QStringLiteral("EMITENTE_CNPJ")).value();
            else if (responsavel == QLatin1String("5") && !de("TOMADOR_CNPJ").toString().trimmed().isEmpty())
                cnpjResponsavel = de("TOMADOR_CNPJ");
            insereLinha(apolices, idMdfe(), [&](db::DataSet& d) {
                d.fieldByName(QStringLiteral("RESPONSAVEL_SEGURO")).setValue(de("RESPONSAVEL_SEGURO"));
                d.fieldByName(QStringLiteral("NOME_SEGURADORA")).setValue(de("NOME_SEGURADORA"));
                d.fieldByName(QStringLiteral("CNPJ_SEGURADORA")).setValue(de("CNPJ_SEGURADORA"));
                d.fieldByName(QStringLiteral("NUMERO_APOLICE")).setValue(de("NUMERO_APOLICE"));
                d.fieldByName(QStringLiteral("CNPJ_RESPONSAVEL")).setValue(cnpjResponsavel);
            });
            idSeguro = apolices.fieldByName(QStringLiteral("ID_MDFE_SEGURO")).value();
        }

        const QString numero = de("NUMERO_AVERBACAO").toString().trimmed();
        if (numero.isEmpty() ||
            existe(*Q_ValidaAverbacao, {{"ID_MDFE_SEGURO", idSeguro}, {"NUMERO_AVERBACAO", numero}}))
            continue;
        // The sub-form's handlers give the key and add the number to the complementary information.
        averbacoes.close();
        averbacoes.paramByName(QStringLiteral("id_mdfe_seguro")).setValue(idSeguro);
        averbacoes.open();
        averbacoes.append();
        try {
            averbacoes.fieldByName(QStringLiteral("ID_MDFE_SEGURO")).setValue(idSeguro);
            averbacoes.fieldByName(QStringLiteral("NUMERO_AVERBACAO")).setValue(numero);
            averbacoes.post();
        } catch (...) {
            averbacoes.cancelUpdates();
            throw;
        }
    }
    detalhes::reabre(apolices, idMdfe());
}

void InclusaoDocumentos::importaContratantes(db::Query& ctes)
{
    // The taker by its role in the CT-e: 0 sender, 1 dispatcher, 2 receiver, 3 destination, 4 other.
    static const std::array<const char*, 5> papeis{"REMETENTE_", "EXPEDIDOR_", "RECEBEDOR_", "DESTINATARIO_",
                                                   "TOMADOR_"};
    for (ctes.first(); !ctes.eof(); ctes.next()) {
        const db::Field& papel = ctes.fieldByName(QStringLiteral("TOMADOR_PAPEL"));
        QVariant cnpj, cpf, estrangeiro, nome;
        if (!papel.isNull() && papel.asInteger() >= 0 && papel.asInteger() < qint64(papeis.size())) {
            const QString prefixo = QLatin1String(papeis[size_t(papel.asInteger())]);
            const auto de = [&](const char* sufixo) {
                return ctes.fieldByName(prefixo + QLatin1String(sufixo)).value();
            };
            const QString tipo =
                BuscaValorCampo(QStringLiteral("MERVA_VEN.ENTIDADE"), QStringLiteral("TIPO_ENTIDADE"),
                                QStringLiteral("ID_ENTIDADE"), QString(), de("ID_ENTIDADE"))
                    .toString();
            if (tipo == QLatin1String("J"))
                cnpj = de("CNPJ");
            else if (tipo == QLatin1String("F"))
                cpf = de("CPF");
            else if (tipo == QLatin1String("E"))
                estrangeiro = de("CNPJ");
            nome = de("RAZAO_SOCIAL");
        }
        if (existe(*q_validaContratante, {{"ID_MDFE", idMdfe()},
                                          {"CNPJ_CONTRATANTE", cnpj},
                                          {"CPF_CONTRATANTE", cpf},
                                          {"ID_ESTRANGEIRO", estrangeiro}}))
            continue;
        // A party refused by its checks ends the import here, with their message.
        insereLinha(*m_dados.contratante, idMdfe(), [&](db::DataSet& d) {
            d.fieldByName(QStringLiteral("CNPJ_CONTRATANTE")).setValue(cnpj);
            d.fieldByName(QStringLiteral("CPF_CONTRATANTE")).setValue(cpf);
            d.fieldByName(QStringLiteral("ID_ESTRANGEIRO")).setValue(estrangeiro);
            d.fieldByName(QStringLiteral("NOME_CONTRATANTE")).setValue(nome);
        });
    }
    detalhes::reabre(*m_dados.contratante, idMdfe());
}

} // namespace mdfe
