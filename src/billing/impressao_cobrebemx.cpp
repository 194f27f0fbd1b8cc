#include "billing/impressao_cobrebemx.h"

#include "billing/campos.h"
#include "billing/cobrebemx.h"
#include "billing/geracao_boleto.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/db/query.h"
#include "platform/desktop/ini_file.h"

#include <QDir>

namespace billing {

using namespace campos;
using cobrebemx::Conta;
using cobrebemx::Documento;

ConfiguracaoCobreBemX ConfiguracaoCobreBemX::daInstalacao()
{
    const desktop::IniFile ini(frame::configFile(QStringLiteral("mdfe.ini")));
    const QString secao = QStringLiteral("CobreBemX");
    ConfiguracaoCobreBemX c;
    c.smtpUsuario = ini.readString(secao, QStringLiteral("SmtpUsuario"), c.smtpUsuario);
    c.smtpSenha = qEnvironmentVariable("MDFE_COBREBEMX_SMTP_SENHA");
    if (c.smtpSenha.isEmpty())
        c.smtpSenha = ini.readString(secao, QStringLiteral("SmtpSenha"));
    c.hostImagensCodigoBarras = ini.readString(secao, QStringLiteral("HostImagensCodigoBarras"), c.hostImagensCodigoBarras);
    c.hostLogotipo = ini.readString(secao, QStringLiteral("HostLogotipo"), c.hostLogotipo);
    return c;
}

QString BuscaHtmlBoletoBanco(double banco)
{
    return BuscaValorCampo(QStringLiteral("MERVA_FIN.BANCO"), QStringLiteral("HTML_BOLETO_COBREBEMX"),
                           QStringLiteral("CODIGO_BANCO"), QString(), banco)
        .toString();
}

void ConfiguraContaCobreBemX(cobrebemx::IContaCorrente& CobreBemX, const db::DataSet& q,
                             const TituloCobreBemX& dados, const ConfiguracaoCobreBemX& configuracao)
{
    QString agencia = dados.agencia.codigoAgencia;
    if (!dados.agencia.digitoAgencia.trimmed().isEmpty())
        agencia += QLatin1Char('-') + dados.agencia.digitoAgencia;
    CobreBemX.define(Conta::CodigoAgencia, agencia);
    CobreBemX.define(Conta::NumeroContaCorrente,
                     texto(q, "CONTA_CORRENTE_DEFAULT") + QLatin1Char('-') + texto(q, "DIGITO_CONTA_CORRENTE_DEFAULT"));
    CobreBemX.define(Conta::CodigoCedente, texto(q, "CODIGO_CEDENTE_FORMATADO").trimmed());
    CobreBemX.define(Conta::InicioNossoNumero, QStringLiteral("1"));
    CobreBemX.define(Conta::FimNossoNumero, QStringLiteral("4"));
    CobreBemX.define(Conta::ProximoNossoNumero, QStringLiteral("2"));

    CobreBemX.define(Conta::SmtpServidor, QStringLiteral("localhost"));
    CobreBemX.define(Conta::SmtpPorta, 25);
    CobreBemX.define(Conta::SmtpUsuario, configuracao.smtpUsuario);
    CobreBemX.define(Conta::SmtpSenha, configuracao.smtpSenha);
    CobreBemX.define(Conta::URLImagensCodigoBarras, configuracao.hostImagensCodigoBarras + QStringLiteral("/imagenscbe/"));
    CobreBemX.define(Conta::URLLogotipo, configuracao.hostLogotipo + QStringLiteral("/banners/BannerCBE.gif"));
    CobreBemX.define(Conta::Assunto, QStringLiteral("Boleto de Cobrança"));
    CobreBemX.define(Conta::EmailFromEndereco, texto(q, "EMAIL_FINANCEIRO"));
    CobreBemX.define(Conta::EmailFromNome, texto(q, "NOME_EMPRESA"));
    CobreBemX.define(Conta::FormaEnvio, 0);

    QString caminho = dados.caminhoImagens;
    if (!caminho.endsWith(QLatin1Char('\\')))
        caminho += QLatin1Char('\\');
    CobreBemX.define(Conta::CaminhoImagensCodigoBarras, caminho);
    CobreBemX.define(Conta::ArquivoLogotipo, caminho + QStringLiteral("BannerCBX.gif"));
    CobreBemX.define(Conta::MargemSuperior, 3);
}

void PreencheDocumentoCobreBemX(cobrebemx::IContaCorrente& CobreBemX, const db::DataSet& q,
                                const TituloCobreBemX& dados)
{
    CobreBemX.LimpaDocumentosCobranca();
    if (!dados.htmlBanco.isEmpty()) {
        CobreBemX.define(Conta::LayoutBoleto, QStringLiteral("PadraoReciboPersonalizado"));
        CobreBemX.define(Conta::HTMLReciboPersonalizado, dados.htmlBanco);
    } else {
        CobreBemX.define(Conta::LayoutBoleto, QStringLiteral("CarnetReciboTopo"));
    }

    cobrebemx::IDocumentoCobranca& documento = CobreBemX.AdicionaDocumentoCobranca();
    const QString nomeSacado = texto(q, "NOME_CLIENTE");
    documento.define(Documento::NumeroDocumento, AjustaNomeArquivo(texto(q, "NUMERO_DOCUMENTO")));
    documento.define(Documento::NomeSacado, nomeSacado);
    documento.define(texto(q, "TIPO_INSCRICAO") != QLatin1String("F") ? Documento::CNPJSacado : Documento::CPFSacado,
                     texto(q, "CNPJ_CLIENTE"));
    documento.define(Documento::EnderecoSacado, texto(q, "ENDERECO"));
    documento.define(Documento::BairroSacado, texto(q, "BAIRRO"));
    documento.define(Documento::CidadeSacado, texto(q, "CIDADE"));
    documento.define(Documento::EstadoSacado, texto(q, "UF"));
    documento.define(Documento::CepSacado, texto(q, "CEP"));

    const QString hoje = dados.hoje.toString(QStringLiteral("dd/MM/yyyy"));
    documento.define(Documento::DataDocumento, hoje);
    documento.define(Documento::DataProcessamento, hoje);
    if (!nulo(q, "DATA_VENCIMENTO"))
        documento.define(Documento::DataVencimento, data(q, "DATA_VENCIMENTO").date().toString(QStringLiteral("dd/MM/yyyy")));

    documento.define(Documento::ValorDocumento, numero(q, "VALOR"));
    const bool juroPercentual = dados.Calculo_Mora == QLatin1String("METODO_C");
    documento.define(juroPercentual ? Documento::PercentualJurosDiaAtraso : Documento::ValorJurosDiaAtraso,
                     numero(q, "MORA_DIARIA"));
    documento.define(dados.Calculo_Multa == QLatin1String("METODO_A") ? Documento::PercentualMultaAtraso
                                                                       : Documento::valorMultaAtraso,
                     numero(q, "MULTA"));

    QString instrucoes;
    bool placeholderAbatimento = false;
    if (!dados.observacao.observacao.isNull()) {
        const ObservacaoSubstituida s = SubstituiVariaveisObservacao(
            dados.observacao.observacao.toString(), q, dados.observacao.gerarObsPadraoVariaveis, 0, dados.relacoes);
        instrucoes = s.texto;
        placeholderAbatimento = s.valorAbatimento;
    }
    documento.define(Documento::ValorDesconto, !dados.descontoAbatimentoBoleto || placeholderAbatimento
                                                   ? 0.0
                                                   : numero(q, "DESCONTO_ABATIMENTO"));
    documento.define(Documento::ValorOutrosAcrescimos, 0);
    documento.define(Documento::Demonstrativo, QString());
    // The interest percentage stays under "METODO_C": zeroing it would drop the interest silently.
    if (!juroPercentual)
        documento.define(Documento::PercentualJurosDiaAtraso, 0);
    documento.define(Documento::InstrucoesCaixa, instrucoes);

    documento.AdicionaEnderecoEmailSacado(nomeSacado, QString());
    documento.define(Documento::Imprime, false);
    documento.define(Documento::EnviaEmail, false);
    documento.define(Documento::GravaRemessa, false);

    documento.define(Documento::NossoNumero, dados.NossoNumero);
    if (!dados.NossoNumero.isEmpty() && dados.NossoNumero.size() < CobreBemX.MascaraNossoNumero().size() + 1)
        documento.define(Documento::CalculaDacNossoNumero, true);
    bool numerico = false;
    const double valorNossoNumero = dados.NossoNumero.toDouble(&numerico);
    if (dados.NossoNumero.isEmpty() || (numerico && valorNossoNumero == 0))
        throw ParadaCobreBemX(QStringLiteral("Nosso Número em branco ou Inválido (") + dados.NossoNumero +
                              QStringLiteral(")"));
}

void GeracaoBoleto::ImprimeBoletoCobreBemX(const AgenciaBoleto& agencia, const QString& nossoNumero)
{
    const db::Query& q = *Q_Impressao_Boleto_Laser;
    const QVariant caminho =
        Q_ParametrosFinanceiro->isEmpty() ? QVariant() : campo(*Q_ParametrosFinanceiro, "CAMINHO_IMAGENS_COBREBEMX").value();
    if (caminho.isNull()) {
        const QString mensagem = QStringLiteral("É necessário informar o caminho das imagens nos Parâmetros Financeiro!");
        parar(mensagem, mensagem + QLatin1Char(' '));
    }
    TituloCobreBemX dados;
    dados.caminhoImagens = caminho.toString();
    dados.agencia = agencia;
    dados.observacao = leObservacao();
    dados.relacoes = leRelacoes();
    dados.descontoAbatimentoBoleto =
        !Q_Parametros->isEmpty() && campo(*Q_Parametros, "DESCONTO_ABATIMENTO_BOLETO").asInteger() == 1;
    dados.Calculo_Mora = Calculo_Mora;
    dados.Calculo_Multa = Calculo_Multa;
    dados.NossoNumero = nossoNumero;
    dados.htmlBanco = BuscaHtmlBoletoBanco(Codigo_Banco);
    dados.hoje = QDate::currentDate();

    const std::unique_ptr<cobrebemx::IContaCorrente> CobreBemX = cobrebemx::CriaContaCorrente();
    ConfiguraContaCobreBemX(*CobreBemX, q, dados, ConfiguracaoCobreBemX::daInstalacao());
    try {
        PreencheDocumentoCobreBemX(*CobreBemX, q, dados);
    } catch (const ParadaCobreBemX& parada) {
        parar(parada.message());
    }
    CobreBemX->ImprimeBoletosSemPreview();
}

} // namespace billing
