#include "billing/U_ValidacaoHomologacaoBoleto.h"

#include "billing/campos.h"
#include "billing/transacao.h"
#include "frame/U_MERVA.h"
#include "platform/db/query.h"
#include "platform/ui/message_dialogs.h"

#include <array>
#include <utility>

namespace billing {

namespace {

using namespace campos;

// Where a value of the key comes from.
enum class Fonte {
    Titulo,               // the title row
    ParametrosFinanceiro, // the financial parameters
    Parametros,           // the sales parameters
    Observacao,           // V_ObservacaoBoleto
    PostoAgencia,         // V_PostoAgencia
    DadosAgencia,         // a part of V_DadosAgenciaBoleto
};

struct ValorChave
{
    Fonte fonte;
    const char* coluna; // the column, or the part's index for DadosAgencia
    const char* rotulo;
};

const std::array<ValorChave, 58> kChave = {{
    {Fonte::Titulo, "NUMERO_DOCUMENTO_BOLETO", "Número Documento"},
    {Fonte::Titulo, "IMPRESSAO_VENCIMENTO_FAT", "Impressão Vencimento"},
    {Fonte::Titulo, "COMPLEMENTO_CEDENTE", "Complemento Cedente"},
    {Fonte::Titulo, "VALOR_MINIMO_BOLETO", "Valor Mínimo Boleto"},
    {Fonte::Titulo, "NAO_EMITE_BOLETO_FATURAMENTO", "Não Imprimir/Enviar Boleto no Faturamento"},
    {Fonte::Titulo, "TAXA_ADICIONAL", "Taxa Adicional"},
    {Fonte::Titulo, "PERCENTUAL_MORA_DIARIA", "Mora Diária"},
    {Fonte::Titulo, "LOCAL_PAGAMENTO", "Local Pagamento"},
    {Fonte::Titulo, "CARTEIRA", "Carteira"},
    {Fonte::Titulo, "CARTEIRA_IMPRESSAO", "Carteira Boleto"},
    {Fonte::Titulo, "ESPECIE_BOLETO", "Espécie Boleto"},
    {Fonte::Titulo, "NOME_CEDENTE", "Nome Cedente"},
    {Fonte::Titulo, "IMPRIME_ENDERECO_CEDENTE", "Imprime Endereço Cedente"},
    {Fonte::Titulo, "ENDERECO_CEDENTE", "Endereço Cedente"},
    {Fonte::Titulo, "IMPRIME_SACADOR_AVALISTA", "Imprime Sacador Avalista"},
    {Fonte::Titulo, "USO_BANCO_COBRANCA", "Uso Banco"},
    {Fonte::Titulo, "IMPRIME_DIGITO_VERIFICADOR", "Imprime Dígito Verificador"},
    {Fonte::Titulo, "NOSSO_NUMERO_REGRA_PADRAO", "Seguir Regra Padrão para o Nosso Número"},
    {Fonte::Titulo, "ACEITE_COBRANCA", "Aceite"},
    {Fonte::Titulo, "CODIGO_CEDENTE_FORMATADO", "Código Cedente Formatado"},
    {Fonte::Titulo, "CODIGO_CEDENTE", "Código Cedente"},
    {Fonte::Titulo, "DIGITO_CEDENTE", "Dígito Cedente"},
    {Fonte::Titulo, "CODIGO_EMPRESA_BANCO", "Código Empresa Banco"},
    {Fonte::Titulo, "IDENTIFICACAO_EMPRESA_COBRANCA", "Identificação Empresa"},
    {Fonte::Titulo, "SEQ_CONTA_CORRENTE_DEFAULT", "Sequencial Conta Corrente Default"},
    {Fonte::Titulo, "CONTA_CORRENTE_DEFAULT", "Conta Corrente Default"},
    {Fonte::Titulo, "DIGITO_CONTA_CORRENTE_DEFAULT", "Dígito Conta Corrente Default"},
    {Fonte::Titulo, "TIPO_CONTA", "Tipo Conta"},
    {Fonte::Titulo, "MULTA", "Multa"},
    {Fonte::Titulo, "TIPO_IDENTIFICADOR_BOLETO", "Tipo Identificador Boleto"},
    {Fonte::Titulo, "COBRANCA_REGISTRADA", "Cobrança Registrada"},
    {Fonte::Titulo, "TIPO_COBRANCA_CARTEIRA", "Tipo Cobrança"},
    {Fonte::Titulo, "CIP", "CIP"},
    {Fonte::Titulo, "BOLETO_RESPONSABILIDADE", "Responsabilidade Boleto"},
    {Fonte::Titulo, "DIAS_PROTESTO", "Dias Protesto"},
    {Fonte::Titulo, "CODIGO_CONVENIO_PAGAMENTO", "Convênio Pagamento"},
    {Fonte::Titulo, "LINHA_DIGITAVEL_RECIB_PAGADOR", "Imprime Linha Digitável no Recibo do Pagador"},
    {Fonte::Titulo, "OPERACAO_DAYCOVAL", "Operação DAYCOVAL"},
    {Fonte::Titulo, "CODIGO_CEDENTE_DAYCOVAL", "Código Cedente DAYCOVAL"},
    {Fonte::Titulo, "DIGITO_CEDENTE_DAYCOVAL", "Dígito Cedente DAYCOVAL"},
    {Fonte::Titulo, "NOME_BENEFICIARIO", "Nome Beneficiário"},
    {Fonte::ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA", "Imprime Comprovante Entrega"},
    {Fonte::Observacao, nullptr, "Observação"},
    {Fonte::PostoAgencia, nullptr, "Posto Agência"},
    {Fonte::Titulo, "SEQ_CONTA_CORRESPONDENTE", "Conta Correspondente"},
    {Fonte::Titulo, "BANCO_CORRESPONDENTE", "Banco Correspondente"},
    {Fonte::DadosAgencia, "0", "Agencia Default"},
    {Fonte::DadosAgencia, "1", "Dígito Agência Default"},
    {Fonte::DadosAgencia, "2", "Agência Correspondente"},
    {Fonte::DadosAgencia, "3", "Dígito Agência Correspondente"},
    {Fonte::DadosAgencia, "4", "Conta Correspondente"},
    {Fonte::DadosAgencia, "5", "Dígito Conta Correspondente"},
    {Fonte::Parametros, "DESCONTO_ABATIMENTO_BOLETO", "Desconto Abatimento Boleto"},
    {Fonte::Titulo, "NOSSO_NUMERO_INI", "Início Faixa"},
    {Fonte::Titulo, "NOSSO_NUMERO_FIM", "Fim Faixa"},
    {Fonte::Titulo, "PREFIXO_BOLETO", "Prefixo/Código Convenio"},
    {Fonte::Titulo, "QUANTIDADE_RESTA_MSG", "Quantidade para Aviso"},
    {Fonte::Titulo, "FLAG_MENSAGEM", "Exibir Aviso de Término da Faixa"},
}};

QString textoParametro(const db::DataSet& parametros, const char* coluna)
{
    return parametros.active() && !parametros.isEmpty() ? texto(parametros, coluna) : QString();
}

const QString kSeparador = QStringLiteral("|");

} // namespace

const QStringList& RotulosChaveHomologacao()
{
    static const QStringList rotulos = [] {
        QStringList lista;
        for (const ValorChave& v : kChave)
            lista << QString::fromUtf8(v.rotulo);
        return lista;
    }();
    return rotulos;
}

QString MontaChaveHomologacao(const FormularioHomologacao& f)
{
    QStringList agencia = f.V_DadosAgenciaBoleto.split(kSeparador);
    while (agencia.size() < 6)
        agencia << QString();
    QStringList valores;
    for (const ValorChave& v : kChave) {
        switch (v.fonte) {
        case Fonte::Titulo:
            valores << texto(f.titulo, v.coluna);
            break;
        case Fonte::ParametrosFinanceiro:
            valores << textoParametro(f.parametrosFinanceiro, v.coluna);
            break;
        case Fonte::Parametros:
            valores << textoParametro(f.parametros, v.coluna);
            break;
        case Fonte::Observacao:
            valores << f.V_ObservacaoBoleto;
            break;
        case Fonte::PostoAgencia:
            valores << f.V_PostoAgencia;
            break;
        case Fonte::DadosAgencia:
            valores << agencia.at(QByteArray(v.coluna).toInt());
            break;
        }
    }
    return valores.join(kSeparador);
}

bool ExisteDivergenciaHomologacao(const ChaveDivergencia& chave)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT /*PRG# 9150*/ count(1) FROM merva_fin.divergencia_homologacao_boleto\n"
                                " WHERE sequencial_conta_corrente = :CONTA AND id_especie_cobranca = :ESPECIE\n"
                                "   AND sequencial_titulo_receber = :TITULO"));
    q.paramByName(QStringLiteral("CONTA")).setAsFloat(chave.conta);
    q.paramByName(QStringLiteral("ESPECIE")).setAsFloat(chave.especie);
    q.paramByName(QStringLiteral("TITULO")).setAsFloat(chave.titulo);
    q.open();
    return q.fields(0).asInteger() > 0;
}

ChaveDivergencia ValidacaoHomologacaoBoleto::ValidaHomologacaoBoleto(const FormularioHomologacao& f)
{
    const db::DataSet& q = f.titulo;
    LimpaHomologacao();
    m_divergencias.clear();
    if (!q.active() || q.isEmpty() || q.eof())
        return {};

    ChaveDivergencia chave;
    chave.conta = nulo(q, "SEQ_CONTA_CORRESPONDENTE") ? numero(q, "SEQ_CONTA_CORRENTE_DEFAULT")
                                                       : numero(q, "SEQ_CONTA_CORRESPONDENTE");
    chave.especie = numero(q, "ID_ESPECIE_COBRANCA");
    chave.titulo = numero(q, "SEQUENCIAL_TITULO_RECEBER");
    HomologacaoAtual = CarregaHomologacao(chave.conta, chave.especie);
    if (HomologacaoAtual.Id_homologacao_boleto != 0) {
        HomologacaoAtual.Sequencial_titulo_receber = chave.titulo;
        QString& versao = HomologacaoAtual.Versao_chave_boleto;
        if (versao.trimmed().isEmpty() || versao.trimmed() == QLatin1String("0"))
            versao = QStringLiteral("1");
        const QString chaveTexto = versao == QLatin1String("1") ? MontaChaveHomologacao(f) : QString();
        const QString homologado = HomologacaoAtual.Homologado.toString().trimmed();
        if (homologado.isEmpty() || homologado == QLatin1String("0")) {
            GravaChaveHomologacao(chaveTexto.isEmpty() ? QString()
                                                       : CriptografaTexto(QStringLiteral("E"), chaveTexto, QString()));
            ui::messageDlg(ui::DialogKind::Warning, QStringLiteral(".:: Advertência ::."),
                           QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"), ui::Button::Ok);
        } else {
            ComparaChaveHomologacao(chaveTexto);
        }
    }
    // The title's rows of an earlier audit go, also when its account is no longer audited: they
    // would stop its slip.
    gravaDivergencias(chave, m_divergencias);
    m_gravadas = std::exchange(m_divergencias, {});
    m_ultimaChave = std::make_unique<ChaveDivergencia>(chave);
    LimpaHomologacao();
    return chave;
}

THomologacaoBoleto ValidacaoHomologacaoBoleto::CarregaHomologacao(double conta, double especie)
{
    LimpaHomologacao();
    db::Query q;
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG# 9151*/ h.id_homologacao_boleto, h.homologado, h.chave_boleto, h.data_chave_boleto,\n"
        "       h.usuario_chave_boleto, h.versao_chave_boleto,\n"
        "       c.numero_conta || '-' || c.digito_conta || ' - ' || c.nome_conta descricao_conta,\n"
        "       h.id_especie_cobranca, h.sequencial_conta_corrente\n"
        "  FROM merva_fin.homologacao_boleto h\n"
        "  LEFT JOIN merva_fin.conta_corrente c ON c.sequencial_conta_corrente = h.sequencial_conta_corrente\n"
        " WHERE h.sequencial_conta_corrente = :CONTA AND h.id_especie_cobranca = :ESPECIE"));
    q.paramByName(QStringLiteral("CONTA")).setAsFloat(conta);
    q.paramByName(QStringLiteral("ESPECIE")).setAsFloat(especie);
    q.open();
    THomologacaoBoleto h;
    if (q.isEmpty())
        return h;
    h.Id_homologacao_boleto = numero(q, "ID_HOMOLOGACAO_BOLETO");
    h.Homologado = valor(q, "HOMOLOGADO");
    h.Chave_boleto = texto(q, "CHAVE_BOLETO");
    h.Data_chave_boleto = texto(q, "DATA_CHAVE_BOLETO");
    h.Usuario_chave_boleto = texto(q, "USUARIO_CHAVE_BOLETO");
    h.Versao_chave_boleto = texto(q, "VERSAO_CHAVE_BOLETO");
    h.Descricao_conta = texto(q, "DESCRICAO_CONTA");
    h.Id_especie_cobranca = numero(q, "ID_ESPECIE_COBRANCA");
    h.sequencial_conta_corrente = numero(q, "SEQUENCIAL_CONTA_CORRENTE");
    return h;
}

void ValidacaoHomologacaoBoleto::LimpaHomologacao()
{
    HomologacaoAtual = THomologacaoBoleto();
}

void ValidacaoHomologacaoBoleto::GravaChaveHomologacao(const QString& chaveCriptografada)
{
    const QDateTime agora = BuscaDataHoraServidor();
    const QString usuario = BuscaUsuarioBanco();
    bool numerica = false;
    const int versao = HomologacaoAtual.Versao_chave_boleto.trimmed().toInt(&numerica);
    const THomologacaoBoleto& h = HomologacaoAtual;
    executaAtomicamente([&] {
        // An approval another desktop wrote meanwhile is kept: only an empty mark becomes 0.
        db::Query chave;
        chave.setSqlText(QStringLiteral(
            "UPDATE /*PRG# 9152*/ merva_fin.homologacao_boleto\n"
            "   SET chave_boleto = :CHAVE, homologado = NVL(homologado, 0), data_chave_boleto = :DATA,\n"
            "       usuario_chave_boleto = :USUARIO, versao_chave_boleto = :VERSAO\n"
            " WHERE id_homologacao_boleto = :ID"));
        chave.paramByName(QStringLiteral("CHAVE")).setAsString(chaveCriptografada);
        chave.paramByName(QStringLiteral("DATA")).setAsDateTime(agora);
        chave.paramByName(QStringLiteral("USUARIO")).setAsString(usuario);
        chave.paramByName(QStringLiteral("VERSAO")).setAsInteger(numerica ? versao : 1);
        chave.paramByName(QStringLiteral("ID")).setAsFloat(h.Id_homologacao_boleto);
        chave.execSql();

        db::Query historico;
        historico.setSqlText(QStringLiteral(
            "INSERT /*PRG# 9153*/ INTO merva_fin.historico_homologacao (id_historico_homologacao,\n"
            "       sequencial_conta_corrente, id_especie_cobranca, tipo, sequencial_titulo_receber, usuario, data)\n"
            "VALUES (merva_fin.sq_historico_homologacao.NEXTVAL, :CONTA, :ESPECIE, 'B', :TITULO, :USUARIO, :DATA)"));
        historico.paramByName(QStringLiteral("CONTA")).setAsFloat(h.sequencial_conta_corrente);
        historico.paramByName(QStringLiteral("ESPECIE")).setAsFloat(h.Id_especie_cobranca);
        historico.paramByName(QStringLiteral("TITULO")).setAsFloat(h.Sequencial_titulo_receber);
        historico.paramByName(QStringLiteral("USUARIO")).setAsString(usuario);
        historico.paramByName(QStringLiteral("DATA")).setAsDateTime(agora);
        historico.execSql();
    });
}

void ValidacaoHomologacaoBoleto::ComparaChaveHomologacao(const QString& chaveNova)
{
    const QString restaurada = HomologacaoAtual.Chave_boleto.isEmpty()
                                   ? QString()
                                   : CriptografaTexto(QStringLiteral("D"), HomologacaoAtual.Chave_boleto, QString());
    const QStringList antigos = SeparaTexto(restaurada, kSeparador);
    const QStringList novos = SeparaTexto(chaveNova, kSeparador);
    if (HomologacaoAtual.Versao_chave_boleto == QLatin1String("1"))
        ComparaCamposHomologacao(antigos, novos);
}

void ValidacaoHomologacaoBoleto::ComparaCamposHomologacao(const QStringList& antigos, const QStringList& novos)
{
    if (antigos.size() == novos.size()) {
        const QStringList& rotulos = RotulosChaveHomologacao();
        for (qsizetype i = 0; i < novos.size() && i < rotulos.size(); ++i)
            if (antigos.at(i) != novos.at(i))
                RegistraDivergenciaHomologacao(rotulos.at(i), antigos.at(i), novos.at(i));
        return;
    }
    RegistraDivergenciaHomologacao(QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE"),
                                   QString::number(antigos.size() - 1), QString::number(novos.size() - 1));
    ui::messageDlg(ui::DialogKind::Warning, QStringLiteral(".:: Erro ::."),
                   QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!"),
                   ui::Button::Ok);
}

void ValidacaoHomologacaoBoleto::RegistraDivergenciaHomologacao(const QString& campo, const QString& antigo,
                                                                const QString& novo)
{
    m_divergencias.push_back({campo, antigo, novo});
}

ChaveDivergencia ValidacaoHomologacaoBoleto::RegravaDivergencias() const
{
    if (!m_ultimaChave)
        return {};
    gravaDivergencias(*m_ultimaChave, m_gravadas);
    return *m_ultimaChave;
}

void ValidacaoHomologacaoBoleto::gravaDivergencias(const ChaveDivergencia& chave,
                                                   const std::vector<Divergencia>& divergencias) const
{
    // Most titles have nothing to replace: no write, no commit.
    if (divergencias.empty() && !ExisteDivergenciaHomologacao(chave))
        return;
    executaAtomicamente([&] {
        const auto vincula = [&chave](db::Query& q) {
            q.paramByName(QStringLiteral("CONTA")).setAsFloat(chave.conta);
            q.paramByName(QStringLiteral("ESPECIE")).setAsFloat(chave.especie);
            q.paramByName(QStringLiteral("TITULO")).setAsFloat(chave.titulo);
        };
        db::Query limpa;
        limpa.setSqlText(QStringLiteral("DELETE /*PRG# 9154*/ FROM merva_fin.divergencia_homologacao_boleto\n"
                                        " WHERE sequencial_conta_corrente = :CONTA AND id_especie_cobranca = :ESPECIE\n"
                                        "   AND sequencial_titulo_receber = :TITULO"));
        vincula(limpa);
        limpa.execSql();
        for (const Divergencia& d : divergencias) {
            db::Query registra;
            registra.setSqlText(QStringLiteral(
                "INSERT /*PRG# 9155*/ INTO merva_fin.divergencia_homologacao_boleto (sequencial_conta_corrente,\n"
                "       id_especie_cobranca, sequencial_titulo_receber, campo_alterado, valor_antigo, valor_novo)\n"
                "VALUES (:CONTA, :ESPECIE, :TITULO, :CAMPO, :ANTIGO, :NOVO)"));
            vincula(registra);
            registra.paramByName(QStringLiteral("CAMPO")).setAsString(d.campo);
            registra.paramByName(QStringLiteral("ANTIGO")).setAsString(d.antigo);
            registra.paramByName(QStringLiteral("NOVO")).setAsString(d.novo);
            registra.execSql();
        }
    });
}

} // namespace billing
